#!/usr/bin/env python3
"""Writes the skin's SVG sources under resources/skin/.

The folder tree mirrors the built-in resource tree: resources/skin/res/skin/play.svg becomes
":/res/skin/play.png" (and "play@2x.png"), rendered by the build (src/skin/render). Run this
script after changing a picture here and commit its output; the build never runs it.

Usage: tools/skin/make_skin.py [REPOSITORY]
"""
import os
import shutil
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "resources", "skin")

# One palette for the whole skin.
ACCENT = "#3d7fd6"
ACCENT_DARK = "#2f66b3"
ACCENT_LIGHT = "#6ea1f1"
INK = "#3b4049"
INK_SOFT = "#6b717b"
DISABLED = "#b8bcc3"
LINE = "#b5bac2"
PANEL = "#ececec"
DARK_TOP = "#3c4048"
DARK_BOTTOM = "#2b2e34"
GREEN = "#4cae4c"
RED = "#d9534f"
AMBER = "#f0ad4e"
PURPLE = "#8e6cc8"

_files = []


def svg(path, w, h, body, defs=""):
    full = os.path.join(OUT, path + ".svg")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n')
    if defs:
        text += f"<defs>{defs}</defs>\n"
    text += body + "\n</svg>\n"
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)
    _files.append(path)


def grad(gid, top, bottom, x2=0, y2=1):
    return (f'<linearGradient id="{gid}" x1="0" y1="0" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient>')


def glyph(name, x, y, size, colour, width=2.0):
    """A 24-unit line glyph drawn at (x, y) scaled to size."""
    s = size / 24.0
    st = (f'fill="none" stroke="{colour}" stroke-width="{width / s:.2f}" '
          'stroke-linecap="round" stroke-linejoin="round"')
    fl = f'fill="{colour}" stroke="none"'
    shapes = {
        "plus": f'<path {st} d="M12 5v14M5 12h14"/>',
        "play": f'<path {fl} d="M8 5.5v13l10.5-6.5z"/>',
        "pause": f'<path {fl} d="M7 5h3.5v14H7zM13.5 5H17v14h-3.5z"/>',
        "stop": f'<path {fl} d="M6.5 6.5h11v11h-11z"/>',
        "start": f'<path {st} d="M12 4v11M7 10.5l5 5 5-5M5 19.5h14"/>',
        "delete": f'<path {st} d="M5 7h14M10 7V4.5h4V7M7 7l1 12.5h8L17 7M10.5 10.5v6M13.5 10.5v6"/>',
        "show": f'<path {st} d="M3.5 7V18.5h17V8.5h-8.5l-2-2.5H3.5z"/>',
        "list": f'<path {st} d="M8 7h12M8 12h12M8 17h12"/><path {fl} d="M3.5 5.8h2.4v2.4H3.5zM3.5 10.8h2.4v2.4H3.5zM3.5 15.8h2.4v2.4H3.5z"/>',
        "flow": f'<path {fl} d="M8.5 5h7v14h-7z"/><path {fl} opacity="0.55" d="M3 7.5l4 -1v11l-4 -1zM21 7.5l-4 -1v11l4 -1z"/>',
        "tasks": f'<path {st} d="M12 3.5v10M8 9.5l4 4 4-4M4.5 15v4.5h15V15"/>',
        "library": f'<path {st} d="M3.5 5.5h17v13h-17zM3.5 9h17M3.5 15h17M7 5.5V9M11 5.5V9M15 5.5V9M7 15v3.5M11 15v3.5M15 15v3.5"/>',
        "film": f'<path {st} d="M4 5.5h16v13H4zM4 9h16M4 15h16M8 5.5v13M16 5.5v13"/>',
        "note": f'<path {st} d="M9 17.5V6l10-2v11.5"/><circle {fl} cx="6.8" cy="17.5" r="2.6"/><circle {fl} cx="16.8" cy="15.5" r="2.6"/>',
        "clock": f'<circle {st} cx="12" cy="12" r="8"/><path {st} d="M12 7.5V12l3 2"/>',
        "file": f'<path {st} d="M6 3.5h8l4 4v13H6zM14 3.5v4h4"/><path {fl} d="M10 11v6l5-3z"/>',
        "cross": f'<path {st} d="M7 7l10 10M17 7L7 17"/>',
        "check": f'<path {st} d="M6 12.5l4 4 8-9"/>',
        "bang": f'<path {st} d="M12 6.5v7"/><circle {fl} cx="12" cy="17.5" r="1.4"/>',
        "question": f'<path {st} d="M9 9a3 3 0 1 1 4.2 2.75c-.75.35-1.2 1-1.2 1.85V14.5"/><circle {fl} cx="12" cy="17.8" r="1.4"/>',
        "info": f'<path {st} d="M12 11v6.5"/><circle {fl} cx="12" cy="7.3" r="1.5"/>',
        "search": f'<circle {st} cx="10.5" cy="10.5" r="5.5"/><path {st} d="M14.5 14.5l5 5"/>',
        "folder": f'<path {st} d="M3.5 7V18.5h17V8.5h-8.5l-2-2.5H3.5z"/><path {st} d="M3.5 10.5h17"/>',
        "refresh": f'<path {st} d="M18.5 9A7 7 0 0 0 5.8 8M5.5 15a7 7 0 0 0 12.7 1"/><path {st} d="M18.5 4.5V9H14M5.5 19.5V15H10"/>',
        "dash": f'<path {st} d="M7 12h10"/>',
        "speaker": f'<path {fl} d="M4 9h4l5-4v14l-5-4H4z"/>',
        "waves": f'<path {st} d="M16 9a4 4 0 0 1 0 6M18.5 6.5a7.5 7.5 0 0 1 0 11"/>',
        "mute": f'<path {st} d="M16 9.5l5 5M21 9.5l-5 5"/>',
        "f": f'<path {st} d="M14.5 5.5h-1.5a2.5 2.5 0 0 0-2.5 2.5v11M8 11h6"/>',
        "bird": f'<path {fl} d="M19.5 7.3c-.6.3-1.2.4-1.8.5.7-.4 1.1-1 1.4-1.7-.6.4-1.3.6-2 .8a3.1 3.1 0 0 0-5.3 2.8A8.8 8.8 0 0 1 5.4 6.5a3.1 3.1 0 0 0 1 4.1c-.5 0-1-.2-1.4-.4 0 1.5 1.1 2.8 2.5 3.1-.5.1-.9.2-1.4.1.4 1.2 1.6 2.1 2.9 2.2A6.2 6.2 0 0 1 4.5 16.9 8.8 8.8 0 0 0 18 9.5v-.4c.6-.5 1.1-1 1.5-1.8z"/>',
        "download": f'<path {st} d="M12 4v10M7.5 9.5L12 14l4.5-4.5M5 17.5v2h14v-2"/>',
    }
    return f'<g transform="translate({x} {y}) scale({s:.4f})">{shapes[name]}</g>'


# ---------------------------------------------------------------- shared families

BUTTON_LOOKS = {
    #           top        bottom     border        glyph       dy
    "":        ("#fdfdfd", "#e3e6ea", LINE, INK, 0),
    "_on":     ("#ffffff", "#e4eefb", "#7aa6dc", ACCENT, 0),
    "_down":   ("#d5dde8", "#e9edf2", ACCENT_DARK, ACCENT_DARK, 1),
    "_disable": ("#f5f5f5", "#eeeeee", "#d6d8dc", DISABLED, 0),
}


def picture_button(path, w, h, name, radius=6, glyph_size=None):
    """A rounded button with a line glyph, in its four states."""
    for suffix, (top, bottom, border, ink, dy) in BUTTON_LOOKS.items():
        size = glyph_size or min(w, h) - 16
        body = (f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="{radius}" '
                f'fill="url(#g)" stroke="{border}"/>'
                + glyph(name, (w - size) / 2, (h - size) / 2 + dy, size, ink))
        svg(path + suffix, w, h, body, grad("g", top, bottom))


def round_button(path, d, name):
    """A round player button in its four states."""
    for suffix, (top, bottom, border, ink, dy) in BUTTON_LOOKS.items():
        size = d - 14
        body = (f'<circle cx="{d / 2}" cy="{d / 2}" r="{d / 2 - 0.5}" fill="url(#g)" stroke="{border}"/>'
                + glyph(name, (d - size) / 2, (d - size) / 2 + dy, size, ink))
        svg(path + suffix, d, d, body, grad("g", top, bottom))


def text_button(path, w, h, looks):
    """A plain button for a caption the control draws itself (dark family)."""
    for suffix, (t, b, br) in looks.items():
        body = (f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="5" '
                f'fill="url(#g)" stroke="{br}"/>'
                f'<path d="M5 1.5h{w - 10}" stroke="#ffffff" stroke-opacity="0.18"/>')
        svg(path + suffix, w, h, body, grad("g", t, b))


def badge(path, d, colour, name, ink="#ffffff"):
    body = (f'<circle cx="{d / 2}" cy="{d / 2}" r="{d / 2 - 0.5}" fill="url(#g)"/>'
            + glyph(name, d * 0.16, d * 0.16, d * 0.68, ink, width=max(1.6, d / 11)))
    svg(path, d, d, body, grad("g", colour, colour))


def slider_set(path, handle, height, bar):
    """Handle, groove and played pieces, all as tall as the handle (the slider draws each at
    y = 0), with the bar centred."""
    y = (height - bar) / 2
    r = bar / 2
    for name, fill in (("_b", "#c9ced6"), ("_p", ACCENT)):
        svg(path + name + "l", 4, height,
            f'<path fill="{fill}" d="M{r} {y}h{4 - r}v{bar}h-{4 - r}a{r} {r} 0 0 1 0-{bar}z"/>')
        svg(path + name + "c", 4, height, f'<rect x="0" y="{y}" width="4" height="{bar}" fill="{fill}"/>')
        svg(path + name + "r", 4, height,
            f'<path fill="{fill}" d="M0 {y}h{4 - r}a{r} {r} 0 0 1 0 {bar}H0z"/>')
    c = handle / 2
    svg(path, handle, height,
        f'<circle cx="{c}" cy="{height / 2}" r="{c - 1}" fill="url(#g)" stroke="{LINE}"/>',
        grad("g", "#ffffff", "#dfe3e8"))
    svg(path + "_on", handle, height,
        f'<circle cx="{c}" cy="{height / 2}" r="{c - 1}" fill="url(#g)" stroke="{ACCENT}" stroke-width="1.5"/>'
        f'<circle cx="{c}" cy="{height / 2}" r="{c / 3}" fill="{ACCENT}"/>',
        grad("g", "#ffffff", "#e4eefb"))


def nine_pieces(folder, corner, top, bottom, fill_top, fill_bottom, band_top=None,
                band_bottom=None, radius=8):
    """The nine pieces of a dialog frame: a title band of height top, a body, and a bottom
    band of height bottom; corners rounded with radius (translucent outside)."""
    c = corner
    tb = band_top or (fill_top, fill_top)
    bb = band_bottom or (fill_bottom, fill_bottom)
    defs_top = grad("t", tb[0], tb[1])
    defs_bot = grad("b", bb[0], bb[1])
    defs_mid = grad("m", fill_top, fill_bottom)
    edge = f'stroke="{LINE}" stroke-width="1"'
    r = radius
    svg(f"{folder}_ltop", c, top,
        f'<path fill="url(#t)" d="M0.5 {top}V{r + 0.5}a{r} {r} 0 0 1 {r} -{r}H{c}V{top}z"/>'
        f'<path fill="none" {edge} d="M0.5 {top}V{r + 0.5}a{r} {r} 0 0 1 {r} -{r}H{c}"/>', defs_top)
    svg(f"{folder}_ctop", c, top,
        f'<rect x="0" y="0" width="{c}" height="{top}" fill="url(#t)"/><path {edge} d="M0 0.5H{c}"/>',
        defs_top)
    svg(f"{folder}_rtop", c, top,
        f'<path fill="url(#t)" d="M{c - 0.5} {top}V{r + 0.5}a{r} {r} 0 0 0 -{r} -{r}H0V{top}z"/>'
        f'<path fill="none" {edge} d="M{c - 0.5} {top}V{r + 0.5}a{r} {r} 0 0 0 -{r} -{r}H0"/>', defs_top)
    svg(f"{folder}_lcur", c, c,
        f'<rect x="0" y="0" width="{c}" height="{c}" fill="url(#m)"/><path {edge} d="M0.5 0V{c}"/>',
        defs_mid)
    svg(f"{folder}_ccur", c, c, f'<rect x="0" y="0" width="{c}" height="{c}" fill="url(#m)"/>', defs_mid)
    svg(f"{folder}_rcur", c, c,
        f'<rect x="0" y="0" width="{c}" height="{c}" fill="url(#m)"/><path {edge} d="M{c - 0.5} 0V{c}"/>',
        defs_mid)
    svg(f"{folder}_lbot", c, bottom,
        f'<path fill="url(#b)" d="M0.5 0V{bottom - r - 0.5}a{r} {r} 0 0 0 {r} {r}H{c}V0z"/>'
        f'<path fill="none" {edge} d="M0.5 0V{bottom - r - 0.5}a{r} {r} 0 0 0 {r} {r}H{c}"/>', defs_bot)
    svg(f"{folder}_cbot", c, bottom,
        f'<rect x="0" y="0" width="{c}" height="{bottom}" fill="url(#b)"/><path {edge} d="M0 {bottom - 0.5}H{c}"/>',
        defs_bot)
    svg(f"{folder}_rbot", c, bottom,
        f'<path fill="url(#b)" d="M{c - 0.5} 0V{bottom - r - 0.5}a{r} {r} 0 0 1 -{r} {r}H0V0z"/>'
        f'<path fill="none" {edge} d="M{c - 0.5} 0V{bottom - r - 0.5}a{r} {r} 0 0 1 -{r} {r}H0"/>', defs_bot)


def app_icon(path, size):
    s = size / 128.0
    body = (f'<g transform="scale({s:.4f})">'
            '<rect x="6" y="6" width="116" height="116" rx="26" fill="url(#g)"/>'
            '<rect x="6.5" y="6.5" width="115" height="115" rx="25.5" fill="none" stroke="#1f4f91" stroke-opacity="0.5"/>'
            '<rect x="30" y="28" width="68" height="48" rx="8" fill="#ffffff" fill-opacity="0.95"/>'
            f'<path d="M56 40v24l20-12z" fill="{ACCENT}"/>'
            '<path d="M64 80v22M52 91l12 12 12-12" fill="none" stroke="#ffffff" stroke-width="8" '
            'stroke-linecap="round" stroke-linejoin="round"/>'
            '</g>')
    svg(path, size, size, body, grad("g", ACCENT_LIGHT, ACCENT_DARK))


# ---------------------------------------------------------------- the main program (res/skin)

def main_skin():
    d = "res/skin/"
    W, H = 912, 590
    svg(d + "main", W, H,
        f'<rect width="{W}" height="{H}" fill="#f6f7f9"/>'
        f'<rect width="{W}" height="74" fill="url(#top)"/>'
        f'<path d="M0 73.5H{W}" stroke="{LINE}"/>'
        f'<rect x="0" y="74" width="100" height="{H - 74}" fill="url(#side)"/>'
        f'<path d="M99.5 74V{H}" stroke="#d3d7dd"/>',
        grad("top", "#fbfbfc", "#dfe2e7") + grad("side", "#eef0f3", "#e4e7eb", 1, 0))
    for name, g in (("addurl", "plus"), ("start", "start"), ("pause", "pause"),
                    ("delete", "delete"), ("play", "play"), ("show", "show")):
        picture_button(d + name, 40, 40, g, radius=8, glyph_size=22)
    picture_button(d + "li", 26, 22, "list", radius=4, glyph_size=16)
    picture_button(d + "sh", 26, 22, "flow", radius=4, glyph_size=16)
    # The tab buttons: flat in the side column, blue when chosen (pressed).
    for name, g in (("tasklist", "tasks"), ("library", "library")):
        looks = {"": ("#eef0f3", "#eef0f3", "none", INK_SOFT),
                 "_on": ("#f8fafd", "#e3ebf6", "#c3d3ea", ACCENT),
                 "_down": (ACCENT_LIGHT, "#5c94cd", "#4a7fb8", "#ffffff"),
                 "_disable": ("#eef0f3", "#eef0f3", "none", DISABLED)}
        for suffix, (t, b, border, ink) in looks.items():
            body = (f'<rect x="0.5" y="0.5" width="85" height="29" rx="6" fill="url(#g)" stroke="{border}"/>'
                    + glyph(g, 31, 4, 22, ink))
            svg(d + name + suffix, 86, 30, body, grad("g", t, b))
    # Welcome page: a rounded card (its transparent corners shape the page).
    svg(d + "wellcome", 800, 480,
        '<rect x="4" y="4" width="792" height="472" rx="14" fill="url(#g)" stroke="#d3d7dd"/>'
        f'<circle cx="400" cy="70" r="40" fill="{ACCENT}" fill-opacity="0.12"/>'
        + glyph("download", 376, 46, 48, ACCENT, width=3) +
        '<path d="M60 250H740" stroke="#e3e6ea"/>'
        '<g fill="#e9edf3">'
        '<rect x="60" y="300" width="124" height="80" rx="8"/><rect x="204" y="300" width="124" height="80" rx="8"/>'
        '<rect x="348" y="300" width="124" height="80" rx="8"/></g>'
        + glyph("play", 104, 322, 36, "#c6cfdb") + glyph("play", 248, 322, 36, "#c6cfdb")
        + glyph("play", 392, 322, 36, "#c6cfdb"),
        grad("g", "#ffffff", "#f1f3f6"))
    badge(d + "facebook", 28, "#3b5998", "f")
    badge(d + "twitter", 28, "#1d9bf0", "bird")
    # About dialog and splash.
    svg(d + "regist", 620, 300,
        '<rect width="620" height="300" fill="url(#g)"/>'
        f'<rect width="620" height="84" fill="url(#band)"/>'
        '<rect x="19" y="5" width="74" height="74" rx="18" fill="#ffffff" fill-opacity="0.3"/>'
        + '<g transform="translate(24 10)">' + _icon_body(64) + '</g>',
        grad("g", "#ffffff", "#eef0f3") + grad("band", ACCENT_LIGHT, ACCENT_DARK)
        + grad("ig", "#8cb8f5", "#3d7fd6"))
    # The splash: its animation (splash.gif) runs at y 156, its two grey text lines sit on the
    # light part below.
    svg(d + "startup", 480, 300,
        '<rect width="480" height="300" fill="url(#g)"/>'
        '<path d="M0 214C120 194 300 244 480 204V300H0z" fill="#f6f7f9"/>'
        '<rect x="172" y="10" width="136" height="136" rx="32" fill="#ffffff" fill-opacity="0.18"/>'
        + '<g transform="translate(176 14)">' + _icon_body(128) + '</g>',
        grad("g", ACCENT_LIGHT, ACCENT_DARK) + grad("ig", "#8cb8f5", "#3d7fd6"))
    # Message box.
    svg(d + "msg_back", 400, 180,
        '<rect width="400" height="180" fill="url(#g)"/>'
        f'<rect x="0" y="0" width="4" height="180" fill="{ACCENT}"/>',
        grad("g", "#ffffff", "#eef0f3"))
    badge(d + "msg_question", 40, ACCENT, "question")
    badge(d + "msg_information", 40, ACCENT, "info")
    svg(d + "msg_warning", 40, 40,
        f'<path d="M20 3L38 36H2z" fill="{AMBER}" stroke="#d08f2f" stroke-linejoin="round"/>'
        + glyph("bang", 9, 10, 22, "#ffffff", width=3))
    badge(d + "msg_critical", 40, RED, "cross")
    # Task states.
    for name, colour, g in (("run-icon", ACCENT, "download"), ("ready-icon", "#8a919c", "clock"),
                            ("pause-icon", AMBER, "pause"), ("stop-icon", "#8a919c", "stop"),
                            ("error-icon", RED, "bang"), ("cover-icon", PURPLE, "refresh"),
                            ("success-icon", GREEN, "check")):
        badge(d + name, 16, colour, g)
    svg(d + "video_dis", 86, 60,
        '<rect x="0.5" y="0.5" width="85" height="59" rx="5" fill="#e9edf3" stroke="#d3d7dd"/>'
        + glyph("film", 29, 16, 28, "#b6c0cd"))
    for name, g in (("video", "film"), ("time", "clock"), ("file_video", "file"),
                    ("searchs", "search"), ("open-icon", "folder")):
        svg(d + name, 16, 16, glyph(g, 0, 0, 16, INK_SOFT, width=1.4))
    svg(d + "M_Delete", 16, 16,
        '<circle cx="8" cy="8" r="7" fill="#a3a9b2"/>' + glyph("cross", 2, 2, 12, "#ffffff", 1.6))
    # Progress bar of a task row.
    for name, top, bottom in (("c_back", "#dde1e7", "#e9ecf0"), ("c_downloader", ACCENT_LIGHT, ACCENT_DARK),
                              ("c_covert", "#7ccf73", "#3f9a3f")):
        svg(d + name, 200, 10, '<rect x="0" y="0" width="200" height="10" rx="5" fill="url(#g)"/>',
            grad("g", top, bottom))
    # Format drop-down of the add-URL dialog ("combox_l" names the set).
    body_grad = grad("g", "#ffffff", "#e9ecf0")
    svg(d + "combox_l_l", 6, 26,
        f'<path d="M6 0.5H5.5a5 5 0 0 0-5 5v15a5 5 0 0 0 5 5H6z" fill="url(#g)" stroke="{LINE}"/>', body_grad)
    svg(d + "combox_l_c", 8, 26,
        f'<rect width="8" height="26" fill="url(#g)"/><path d="M0 0.5H8M0 25.5H8" stroke="{LINE}"/>', body_grad)
    svg(d + "combox_l_r", 24, 26,
        f'<path d="M0 0.5H18.5a5 5 0 0 1 5 5v15a5 5 0 0 1-5 5H0z" fill="url(#g)" stroke="{LINE}"/>'
        '<path d="M2.5 5V21" stroke="#d3d7dd"/>', body_grad)
    for suffix, colour in (("", INK_SOFT), ("_on", ACCENT), ("_dis", DISABLED)):
        svg(d + "combox_l_arrow" + suffix, 10, 6, f'<path d="M0.5 0.5h9L5 5.5z" fill="{colour}"/>')


def _icon_body(size):
    s = size / 128.0
    return (f'<g transform="scale({s:.4f})">'
            '<rect x="6" y="6" width="116" height="116" rx="26" fill="url(#ig)"/>'
            '<rect x="30" y="28" width="68" height="48" rx="8" fill="#ffffff" fill-opacity="0.95"/>'
            f'<path d="M56 40v24l20-12z" fill="{ACCENT}"/>'
            '<path d="M64 80v22M52 91l12 12 12-12" fill="none" stroke="#ffffff" stroke-width="8" '
            'stroke-linecap="round" stroke-linejoin="round"/></g>')


# ---------------------------------------------------------------- the style sheet's images

def style_sheet():
    d = "Resource/conver/qss/image/"
    for name, top, bottom, border in (("item_down", "#ffffff", "#f7f8fa", "#e1e4e8"),
                                      ("item_null", "#f7faff", "#edf3fc", "#cddcf1"),
                                      ("item_hot", "#e3eefc", "#d3e3f9", "#8fb4e6")):
        svg(d + name, 782, 67,
            f'<rect x="0.5" y="0.5" width="781" height="66" rx="6" fill="url(#g)" stroke="{border}"/>',
            grad("g", top, bottom))
    svg(d + "searchbox", 109, 16,
        f'<rect x="0.5" y="0.5" width="108" height="15" rx="7.5" fill="#ffffff" stroke="{LINE}"/>'
        + glyph("search", 4, 2, 12, INK_SOFT, 1.3))
    svg(d + "delete", 12, 12, '<circle cx="6" cy="6" r="6" fill="#b1b6be"/>' + glyph("cross", 1.5, 1.5, 9, "#ffffff", 1.4))
    svg(d + "delete_down", 12, 12, '<circle cx="6" cy="6" r="6" fill="#7e858f"/>' + glyph("cross", 1.5, 1.5, 9, "#ffffff", 1.4))
    for name, top, bottom, border, ink in (("savebtn_disable", "#fdfdfd", "#e3e6ea", LINE, INK_SOFT),
                                           ("savebtn_on", "#ffffff", "#e4eefb", "#7aa6dc", ACCENT),
                                           ("savebtn", "#d5dde8", "#e9edf2", ACCENT_DARK, ACCENT_DARK)):
        svg(d + name, 130, 21,
            f'<rect x="0.5" y="0.5" width="129" height="20" rx="5" fill="url(#g)" stroke="{border}"/>'
            f'<path d="M100.5 4V17" stroke="{border}"/><path d="M110 8.5h9l-4.5 4.5z" fill="{ink}"/>',
            grad("g", top, bottom))


# ---------------------------------------------------------------- the preview window (res/Resources)

def preview():
    d = "res/Resources/"
    for name in ("play", "pause", "stop"):
        round_button(d + name, 32, name)
    slider_set(d + "slider", 14, 14, 4)
    slider_set(d + "volmeslider", 12, 14, 4)
    for suffix, ink, extra in (("", INK, "waves"), ("_on", ACCENT, "waves"),
                               ("_off", INK_SOFT, "mute"), ("_off_on", ACCENT, "mute")):
        svg(d + "volume" + suffix, 20, 20, glyph("speaker", 0, 0, 20, ink) + glyph(extra, 0, 0, 20, ink, 1.6))
    nine_pieces(d + "msg", 8, 8, 8, "#f7f8fa", "#e6e9ed", radius=6)


# ---------------------------------------------------------------- the updater (new/...)

def updater():
    d = "new/image/image/"
    nine_pieces(d + "msg", 10, 30, 50, "#f4f5f7", "#eceef1", band_top=(DARK_TOP, DARK_BOTTOM),
                band_bottom=("#e4e6ea", "#d6d9de"))
    badge(d + "update", 32, ACCENT, "refresh")
    badge(d + "info", 24, ACCENT, "info")
    looks = {"": ("#535964", "#3a3f47", "#2b2e34"),
             "_on": ("#646b77", "#474d57", "#2b2e34"),
             "_down": ("#30343a", "#41464e", "#1f2226"),
             "_disable": ("#9a9ea5", "#8a8e95", "#7d8188")}
    text_button(d + "but", 80, 26, looks)
    m = "new/mac/image/"
    for name, colour, mark in (("light_red", "#ed6a5e", "cross"), ("light_yellow", "#f5bf4f", "dash")):
        for suffix, fill, ink in (("", colour, None), ("_on", colour, "#4d0000" if mark == "cross" else "#5a3f00"),
                                  ("_down", "#c9544a" if mark == "cross" else "#cf9f3e", "#300000"),
                                  ("_disable", "#c7c9cc", None)):
            body = f'<circle cx="6" cy="6" r="5.5" fill="{fill}" stroke="#000000" stroke-opacity="0.18"/>'
            if ink:
                body += glyph(mark, 2, 2, 8, ink, 1.3)
            svg(m + name + suffix, 12, 12, body)


# ---------------------------------------------------------------- profiles and the icon

def profiles():
    d = "formats/images/"
    video = (("mp4", ACCENT), ("mov", "#5a6b82"), ("mkv", PURPLE), ("webm", GREEN),
             ("avi", "#c9733a"), ("flv", RED), ("3gp", "#2aa1a1"))
    audio = (("mp3", "#e0862f"), ("m4a", "#c0417a"))
    # "video" and "audio" stand for profiles of a profile file that have no picture of their own.
    video += (("video", "#7d8694"),)
    audio += (("audio", "#7d8694"),)
    for name, colour in video + audio:
        g = "note" if (name, colour) in audio else "film"
        svg(d + name, 32, 32,
            f'<rect x="1" y="1" width="30" height="30" rx="7" fill="url(#g)"/>'
            + glyph(g, 6, 6, 20, "#ffffff", 1.8),
            grad("g", colour, colour))


def _lzw(indices, min_size):
    """GIF LZW data that only ever uses literal codes: a clear code every 100 pixels keeps the
    code size fixed, which every decoder reads."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    size = min_size + 1
    bits, nbits, out = 0, 0, bytearray()

    def put(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    for i, index in enumerate(indices):
        if i % 100 == 0:
            put(clear)
        put(index)
    put(end)
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray([min_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\x00")


def gif(path, w, h, palette, frames, delay_cs):
    """An endlessly looping GIF; palette index 0 is transparent."""
    full = os.path.join(OUT, path + ".gif")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    colours = palette + ["#000000"] * (8 - len(palette))
    data = bytearray(b"GIF89a" + w.to_bytes(2, "little") + h.to_bytes(2, "little") + bytes([0xF2, 0, 0]))
    for c in colours:
        data += bytes.fromhex(c[1:])
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for pixels in frames:
        data += b"\x21\xF9\x04\x09" + delay_cs.to_bytes(2, "little") + b"\x00\x00"
        data += b"\x2C\x00\x00\x00\x00" + w.to_bytes(2, "little") + h.to_bytes(2, "little") + b"\x00"
        data += _lzw(pixels, 7)
    data += b"\x3B"
    with open(full, "wb") as f:
        f.write(bytes(data))
    _files.append(path)


def splash_animation():
    """A thin indeterminate progress strip: a light segment sliding along a faint track."""
    w, h, n = 478, 4, 24
    frames = []
    for k in range(n):
        start = (k * (w + 120)) // n - 120
        row = []
        for x in range(w):
            inside = start <= x < start + 120
            row.append(2 if inside else 1)
        frames.append(row * h)
    gif("res/skin/splash", w, h, ["#000000", "#8fb6ee", "#ffffff"], frames, 5)


def main():
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    main_skin()
    style_sheet()
    preview()
    updater()
    profiles()
    app_icon("icons/tovaro", 128)
    splash_animation()
    print(f"{len(_files)} pictures written to {OUT}")


if __name__ == "__main__":
    main()
