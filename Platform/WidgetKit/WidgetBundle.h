#pragma once

#include "WidgetKit/WidgetBundleBuilder.h"

namespace widgetkit {

// The host's entry point (the widgetkit-host library): runs the command line for `bundle` on the
// standard streams and returns the process's exit status: 0 on success, 1 on a runtime failure, 2 on
// a usage error. It sets the locale from the environment and enters the sandbox the entitlements ask
// for (`--require-sandbox`: exit 1 when it is not in force) before the first request.
int runWidgetHost(WidgetBundleContent bundle, int argc, char** argv);

// A widget extension's bundle: `struct MyWidgets : WidgetBundle<MyWidgets> { WidgetBundleContent
// body() const { return WidgetBundleBuilder::buildBlock(MyWidget{}); } };` and, in the entry point,
// `return MyWidgets::main(argc, argv);`.
template <class Bundle>
struct WidgetBundle {
    // Hands the bundle to the host.
    static int main(int argc, char** argv) { return runWidgetHost(Bundle{}.body(), argc, argv); }
};

}  // namespace widgetkit
