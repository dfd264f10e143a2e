#pragma once

#include <QString>

#include "jobs/down.h"

// The hand-over of a stream download: the engine ends it with code 4 naming the first of its
// part files in its data folder, "<stem>.part" (one muxed stream) or "<stem>.video.part" with
// "<stem>.audio.part" beside it. MergeStreamParts turns them into one file by stream copy
// (libveska: MP4 when the codecs fit, else Matroska), named "<stem>.mp4"/".mkv" (or
// "<stem>-N.…" when that name is taken), and removes the part files once it exists.
// Synchronous; any thread; takes no lock of CDown.
namespace streammerge {

// True when the engine's code-4 path names part files rather than a finished file.
bool IsPartFile(const QString& path);

// The merged file's path, or "" with error set (in words) when the parts could not be merged;
// the part files then stay for a later attempt. copy is the media engine's stream copy; null
// fails the merge.
QString MergeStreamParts(const QString& partPath, StreamCopyFunc copy, QString& error);

}  // namespace streammerge
