#include "WidgetKit/Host/Desktop/DesktopProgram.h"

#include <gtk/gtk.h>

namespace widgetkit {

void setDesktopProgramName(const std::string& program) {
    g_set_prgname(program.c_str());
    gdk_set_program_class(program.c_str());
}

}  // namespace widgetkit
