#pragma once
// The media engine's error codes. Functions return them negated (-MDES_ERR_OVER_MAX_RUN is -6).

#include "veska/veska_export.h"

enum tagMdesError : int {
    MDES_OK = 0,
    MDES_ERR_NO_MORE_DATA = 1,
    MDES_ERR_STREAM_END = 2,
    MDES_ERR = 3,
    MDES_ERR_INVALID_PARAM = 4,
    MDES_ERR_INVALID_FILE_ID = 5,
    MDES_ERR_OVER_MAX_RUN = 6,
    MDES_ERR_CREATE_THREAD = 7,
    MDES_ERR_OPEN_ENCODER = 8,
    MDES_ERR_OPEN_FILE = 9,
    MDES_ERR_ALLOC_MEMORY = 10,
    MDES_ERR_CREATE_OUTPUT = 11,
    MDES_ERR_UNKNOWN_FORMAT = 16,
    MDES_ERR_OPEN_AUDIO_STREAM = 17,
    MDES_ERR_OPEN_VIDEO_STREAM = 18,
    MDES_ERR_OPEN_AUDIO_CODEC = 19,
    MDES_ERR_OPEN_VIDEO_CODEC = 20,
    MDES_ERR_SET_MUXER = 21,
    MDES_ERR_OPEN_MUXER = 22,
    MDES_ERR_WRITE_HEADER = 23,
    MDES_ERR_NO_MEDIA_STREAM = 35,
    MDES_ERR_NOT_READY = 39,
    MDES_ERR_NOT_IMPLEMENTED = 36,
    MDES_ERR_MEDIA_NOT_SUPPORTED = 49,
    MDES_ERR_LAST = 49,
};

extern "C" {
// The text of a code, given as returned (negative) or as its absolute value; "" out of range.
VESKA_EXPORT const char* MdesGetErrorText(int code);
}
