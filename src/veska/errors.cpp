/*
 * Maps an engine error code, negative or not, to its fixed text through a table indexed by the
 * code's absolute value. A compile-time check ties the table's length to MDES_ERR_LAST, so every
 * code up to it has a text.
 */
#include "veska/errors.h"

namespace {

// Indexed by the code's absolute value; the texts are part of the engine's interface.
const char* const kTexts[] = {
    " ok.",
    " media data not more.",
    " media stream end.",
    " operation failed.",
    " invalid parameters.",
    " invalid file id.",
    " over max run number.",
    " failed create thread.",
    " failed open encoder.",
    " failed open file.",
    " failed alloc memory.",
    " failed create output file.",
    " failed open audio device.",
    " failed open video surface.",
    " failed open sdl system.",
    " failed open avw.",
    " unknown output format.",
    " failed open audio stream.",
    " failed open video stream.",
    " failed open audio codec.",
    " failed open video codec.",
    " failed set muxer.",
    " failed open muxer.",
    " failed write muxer hed.",
    " failed over media object.",
    " failed remove media file.",
    " failed create media filer.",
    " failed create video window.",
    " failed set video mode.",
    " failed create video overlay.",
    " failed seek position.",
    " no media attached.",
    " invalid audio format.",
    " no audio re-sampler.",
    " time line locked.",
    " no media stream.",
    " not implemend.",
    " already initialized.",
    " failed create veska.",
    " not ready.",
    " create memory map.",
    " over filter number.",
    " failed open image.",
    " sdl locking.",
    " sdl not prepare.",
    " failed create filter graph.",
    " failed build fiilter grpha.",
    " quicktime 7.0 above required.",
    " access violation.",
    " media type not support.",
};
// Adding a code past MDES_ERR_LAST without a text, or a text without a code, stops the build here.
static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == MDES_ERR_LAST + 1, "one text per code");

}  // namespace

const char* MdesGetErrorText(int code)
{
    // The negation is done in long so the magnitude of the smallest int fits where long is 64
    // bits. -6 and 6 both read entry 6.
    const long index = code < 0 ? -static_cast<long>(code) : code;
    // Codes above 49 or below -49 give an empty text rather than reading past the table.
    return index <= MDES_ERR_LAST ? kTexts[index] : "";
}
