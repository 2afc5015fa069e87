#pragma once

// How many fontset rounds Pango has run in this process: each new font request pattern costs one
// sort of every font by fontconfig (FcFontSetSort, on the font map's fontconfig thread), after a
// match for its first font. Counted at the call, so a sort still running has been counted.
namespace bench {

long fontsetRounds();

}  // namespace bench
