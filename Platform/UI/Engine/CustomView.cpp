// User-defined views: a body built in the environment in force, laid out under the view's own
// type name.

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "UI/Engine/PassThroughElement.h"
#include "UI/Engine/ViewNode.h"

namespace ui::detail {
namespace {

class CustomViewNode final : public ViewNode {
  public:
    explicit CustomViewNode(std::shared_ptr<const CustomViewBody> body) : body_(std::move(body)) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                           LayoutContext& context) const override;

  private:
    std::shared_ptr<const CustomViewBody> body_;
};

class CustomViewElement final : public PassThroughElement {
  public:
    CustomViewElement(std::string name, ElementPtr child)
        : PassThroughElement(std::move(child)), name_(std::move(name)) {}

    void draw(DrawContext& context) const override { child_->draw(context); }
    [[nodiscard]] std::string type() const override { return name_; }

  private:
    std::string name_;
};

ElementPtr CustomViewNode::makeElement(const EnvironmentValues& environment, BuildState state,
                                       LayoutContext& context) const {
    const AnyView body = body_->body(environment);
    return std::make_unique<CustomViewElement>(
        body_->typeName(), detail::makeElement(body, environment, state.nested(), context));
}

}  // namespace

std::shared_ptr<const ViewNode> makeCustomViewNode(std::shared_ptr<const CustomViewBody> body) {
    return std::make_shared<const CustomViewNode>(std::move(body));
}

std::string readableTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);  // NOLINT(cppcoreguidelines-no-malloc): the demangler's buffer
    // "app::(anonymous namespace)::Ring<int>" reads as "Ring".
    if (const auto angle = name.find('<'); angle != std::string::npos) name.erase(angle);
    if (const auto colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
    return name;
}

}  // namespace ui::detail
