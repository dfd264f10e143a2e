#pragma once
// The one picture lookup of the skin, and the naming rule that derives a control's other
// pictures from the one it is given.
//
// A picture path P is found, in this order:
//   1. in the skin folder (default: "res/skin" beside the program), under NAME: P without a
//      leading ":/" or "./" and without a leading "res/skin/" ("./res/skin/play.png" ->
//      "play.png", ":/res/Resources/play.png" -> "res/Resources/play.png"), so a skin can be
//      replaced without a rebuild;
//   2. built into the program: ":/" + P without its leading ":/" or "./" (every picture the
//      program names is built in, rendered from resources/skin/);
//   3. an absolute or other relative file path as it stands;
//   4. otherwise a visible fallback picture (24 x 24, crossed), so no control measures 0 x 0.
// On a screen with a device pixel ratio above 1 the "@2x" file of each candidate is tried first.
// GUI thread only (QPixmap); QImage results may be used anywhere.

#include <QImage>
#include <QPixmap>
#include <QString>

// The picture at path, through the lookup above; never a null image.
QImage SkinImage(const QString& path);
QPixmap SkinPixmap(const QString& path);

// True for the fallback picture that the lookup gives for a picture it could not find.
bool IsSkinFallback(const QImage& image);

// The naming rule: base B = path up to its last ".", extension E = the part after it; the
// variant with suffix S is B + S + "." + E. A path without "." has an empty extension and
// gets S appended.
QString SkinVariant(const QString& path, const QString& suffix);
// The slider's rule: B + S + ".png", whatever the extension of path.
QString SkinPngVariant(const QString& path, const QString& suffix);
// The dialog's rule: path cut at its last "_", then + S + ".png" (":/r/msg_ctop.png", "_ltop"
// -> ":/r/msg_ltop.png").
QString SkinPiece(const QString& path, const QString& suffix);

// The skin folder searched first. The default is "res/skin" in the program's folder; tests and
// programs with another layout set it once at start (an empty text restores the default).
void SetSkinFolder(const QString& folder);
QString SkinFolder();
