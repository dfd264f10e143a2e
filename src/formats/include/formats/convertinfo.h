#pragma once
// A conversion request: filled by the task manager (CDown::getConvertInfo) and read by the
// converter. Shared by tovaro, libjobs and libtranscode.

#include <QString>

#include "formats/profiledesc.h"

struct tagConvertInfo {
    int bConvert = 0;    // 0: the downloaded file needs no conversion; the other fields are unset
    QString strSrcFile;  // the downloaded file, "/" separators
    QString strDstFile;  // the file to write: output folder, base name, "." and desc.fileTypeExt
    Profile_Desc desc;   // the task's conversion profile
};
