#pragma once

#include <string>
#include <utility>

namespace widgetkit {

// Why a pass is made: the loop's start, the reload date's alarm (which also wakes the host for a later
// entry of the current timelines), or an event; with its words for the status line ("SIGHUP").
struct PassReason {
    enum class Kind { start, reloadDate, event };
    Kind kind = Kind::event;
    std::string text;

    static PassReason start() { return {Kind::start, "start"}; }
    static PassReason reloadDate() { return {Kind::reloadDate, "the reload date"}; }
    static PassReason event(std::string text) { return {Kind::event, std::move(text)}; }
};

}  // namespace widgetkit
