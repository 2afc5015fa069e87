#pragma once

#include "WidgetKit/Host.h"
#include "WidgetKit/WidgetBundleBuilder.h"

namespace widgetkit {

// A widget extension's bundle: `struct MyWidgets : WidgetBundle<MyWidgets> { WidgetBundleContent
// body() const { return WidgetBundleBuilder::buildBlock(MyWidget{}); } };` and, in the entry point,
// `return MyWidgets::main(argc, argv);`.
template <class Bundle>
struct WidgetBundle {
    // Hands the bundle to the host, which runs the command line and returns the process's exit
    // status: 0 on success, 1 on a runtime failure, 2 on a usage error.
    static int main(int argc, char** argv) {
        const Host host(Bundle{}.body(), Host::programName(argc, argv));
        return host.main(argc, argv);
    }
};

}  // namespace widgetkit
