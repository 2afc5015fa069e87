// The widget extension: entry point, bundle, widget declaration, entry view, provider and entry.
#ifndef VEXLA_WIDGET_NO_ENTRY_POINT
int main() { return 0; }
#endif
