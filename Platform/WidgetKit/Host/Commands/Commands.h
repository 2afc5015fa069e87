#pragma once

// The host's commands, one file each (DescribeCommand.cpp ... RunCommand.cpp): the syntax --help
// shows, the function that carries the command out, and for the commands that write files the usage
// check main() runs before it confines the process. CommandDispatcher.cpp lists them in its table.

#include "WidgetKit/Host/Commands/CommandContext.h"
#include "WidgetKit/Host/Commands/HostArguments.h"

namespace widgetkit {

CommandSyntax describeSyntax();
// The widget's kind, display name, description, families and the sandbox in force, as JSON.
HostStatus describeWidget(const CommandContext& context, const ParsedArguments& arguments);

// The provider's three requests, each answer printed as JSON.
CommandSyntax placeholderSyntax();
HostStatus printPlaceholder(const CommandContext& context, const ParsedArguments& arguments);
CommandSyntax snapshotSyntax();
HostStatus printSnapshot(const CommandContext& context, const ParsedArguments& arguments);
CommandSyntax timelineSyntax();
HostStatus printTimeline(const CommandContext& context, const ParsedArguments& arguments);

// One entry at one size, to a picture file and, when asked, its layout.
CommandSyntax renderSyntax();
HostStatus checkRenderUsage(const CommandContext& context, const ParsedArguments& arguments);
HostStatus renderPicture(const CommandContext& context, const ParsedArguments& arguments);

// The URL a click at a point of the widget opens.
CommandSyntax clickSyntax();
HostStatus checkClickUsage(const CommandContext& context, const ParsedArguments& arguments);
HostStatus printClickedURL(const CommandContext& context, const ParsedArguments& arguments);

// `run`: the loop a desktop runs for one widget, until it is stopped (or once).
CommandSyntax runSyntax();
HostStatus checkHostLoopUsage(const CommandContext& context, const ParsedArguments& arguments);
HostStatus hostLoop(const CommandContext& context, const ParsedArguments& arguments);

// `show`: the widget live on the desktop, one window per size, until it is stopped.
CommandSyntax showSyntax();
HostStatus checkShowUsage(const CommandContext& context, const ParsedArguments& arguments);
HostStatus showWidget(const CommandContext& context, const ParsedArguments& arguments);

// `reload`: asks every running host of the user to reload its widget now.
CommandSyntax reloadSyntax();
HostStatus requestReload(const CommandContext& context, const ParsedArguments& arguments);

// `check [FILE]`: the record file the widget reads (or FILE), whether it can be read, and the record
// in it or its first fault; exit 0 only when it holds a record.
CommandSyntax checkSyntax();
HostStatus checkRecordFile(const CommandContext& context, const ParsedArguments& arguments);

// `gallery`: a static page of every case, size, appearance, rendering mode and language.
CommandSyntax gallerySyntax();
HostStatus checkGalleryUsage(const CommandContext& context, const ParsedArguments& arguments);
HostStatus writeGallery(const CommandContext& context, const ParsedArguments& arguments);

}  // namespace widgetkit
