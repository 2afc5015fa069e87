#pragma once

// Checks of a picture file made by another process before it is written where the user opens it.
// Each is strict: it accepts what the drawing back end writes and nothing it could not have written,
// so that a compromised extension cannot hand the user a script, an action or a file that is not
// what its name says. None of them draws or loads the drawing library.
//
// PNG: the signature; IHDR first, of exactly the size asked, 8 bits per sample, RGBA (colour type
// 6), no interlacing; then only sRGB, gAMA, cHRM or pHYs of their fixed lengths before the IDAT
// chunks, which follow one another; every chunk's CRC; the IDAT data one zlib stream inflating to
// exactly one filter byte (0-4) and width × 4 bytes per row, for every row, and nothing more; IEND
// last, empty, and nothing after it.
//
// SVG: well-formed XML (UTF-8, no DOCTYPE, so no entity but the five predefined and character
// references) whose root is <svg> in the SVG namespace. Refused: a <script>, <foreignObject>,
// <iframe>, <embed>, <object>, <audio>, <video>, <handler> or <listener> element in any namespace;
// an attribute named on... (event handlers); an href in any namespace that does not start with '#',
// except an <image>'s `data:image/png;base64,` (embedded pixels, as the back end writes raster
// parts); a url(...) that does not start with '#' and an @import anywhere in an attribute or in text;
// a backslash in a style attribute or a <style> element (a CSS escape could spell either); a
// processing instruction other than the XML declaration.
//
// PDF: "%PDF-1.x" first and "%%EOF" last; startxref pointing either at a cross-reference table
// whose used entries each point at an object and whose trailer names /Root, or at an object (a
// cross-reference stream); every stream's /Length (direct, or an indirect integer) ending at
// "endstream", its data skipped. Everywhere else every name is decoded (#xx) and refused when it
// is one of JS, JavaScript, Launch, OpenAction, AA, SubmitForm, ImportData, ResetForm, GoToR, GoToE,
// EmbeddedFile, EmbeddedFiles, RichMedia, XFA, AcroForm, Rendition, Movie, Sound; a /URI is refused
// unless a string follows it holding a URL of one of the allowed schemes (the link annotations the
// back end writes). The objects of an object stream (/Type /ObjStm: compressed objects, which newer
// back ends write) are inflated (FlateDecode only, within a bound) and checked the same way; an
// object stream compressed otherwise is refused.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace widgetkit {

struct PictureFault {
    enum class Kind {
        malformed,          // not a file of the format, or broken
        wrongSize,          // a PNG of another size than asked
        activeContent,      // a script, an action, an event handler, an embedded file
        externalReference,  // something fetched or opened from elsewhere
    };
    Kind kind;
    std::string what;
};

std::optional<PictureFault> pngFault(std::string_view bytes, int width, int height);
std::optional<PictureFault> svgFault(std::string_view bytes);
// `urlSchemes`: the lower-case schemes a link annotation may open.
std::optional<PictureFault> pdfFault(std::string_view bytes, const std::vector<std::string>& urlSchemes);

// True when `url` is a well-formed absolute URL (RFC 3986: only its characters, percent escapes of
// two hex digits, at most one '#') whose scheme, compared without regard to case, is one of
// `schemes` (lower case), with something after the colon.
bool isURLOfScheme(std::string_view url, const std::vector<std::string>& schemes);

}  // namespace widgetkit
