#!/usr/bin/env python3
"""Writes the web page's shell with the game's loading screen drawn in HTML, from the boot scene.

    tools/web_splash.py <boot scene JSON> <shell template> <out shell>

The page shows this splash from its first paint until the game's first frame, which draws the
same loading screen: the markup and CSS come from the boot scene's loading canvas (its rects,
colours, corners, borders, shadows and labels), so the two cannot drift apart. The page's script
(pre.js and the template's layout script) places the pages as src/platform/ui/screen_layout.h
does, sets the scale (--u, CSS pixels per canvas unit) and moves the bar. The labels' text is
drawn with Quicksand Bold cut down to the splash's own letters, inlined in the page. Needs
Debian's python3-fonttools; run it with /usr/bin/python3.
"""
import base64
import html
import io
import json
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

TEXT_FONT = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"
CANVAS = "UICanvas"
# As src/platform/render/ui_draw.cpp draws a panel's soft shadow: the shadow's share that falls
# below the panel, and its opacity.
SHADOW_DROP = 0.35
SHADOW_OPACITY = 0.32
TEXT_LINE_SPACING = 1.12  # kTextLineSpacing in src/platform/ui/text_metrics.h


def fail(why):
    sys.exit("web_splash: " + why)


def css_colour(text):
    text = text.strip()
    if not (text.startswith("#") and len(text) in (7, 9)):
        fail("colour %r is not #RRGGBB or #RRGGBBAA" % text)
    return text


def component(obj, kind):
    for c in obj.get("components", []):
        if c["type"] == kind:
            return c.get("fields", {})
    return None


def num(v):
    return "%.6g" % v


def placement(fields, fill=False):
    """CSS for anchors and offsets inside the parent box, in % of it and canvas units; a fill
    grows from the left with the page's progress (--fill, 0 to 1)."""
    amin = fields.get("anchorMin", [0, 0])
    amax = fields.get("anchorMax", [1, 1])
    omin = fields.get("offsetMin", [0, 0])
    omax = fields.get("offsetMax", [0, 0])

    def calc(anchor, offset):
        return "calc(%s%% + %s * var(--u))" % (num(anchor * 100), num(offset))

    width = ("calc(var(--fill, 0) * 100%)" if fill else
             calc(amax[0] - amin[0], omax[0] - omin[0]))
    return "left: %s; top: %s; width: %s; height: %s;" % (
        calc(amin[0], omin[0]), calc(amin[1], omin[1]), width,
        calc(amax[1] - amin[1], omax[1] - omin[1]))


def text_font_css(letters):
    options = subset.Options()
    options.layout_features = []
    options.hinting = False
    options.notdef_outline = True
    font = subset.load_font(TEXT_FONT, options)
    s = subset.Subsetter(options)
    s.populate(text=letters)
    s.subset(font)
    out = io.BytesIO()
    subset.save_font(font, out, options)
    data = base64.b64encode(out.getvalue()).decode("ascii")
    # The game sizes text by the font's ascent to descent, CSS by its em square.
    metrics = TTFont(TEXT_FONT)
    em = metrics["head"].unitsPerEm
    tall = metrics["hhea"].ascent - metrics["hhea"].descent
    return ("@font-face { font-family: 'OpenHouseSplash'; font-display: block; "
            "src: url(data:font/ttf;base64,%s) format('truetype'); }" % data), em / tall


def build(scene_path):
    scene = json.load(open(scene_path, encoding="utf-8"))
    objects = scene["objects"]
    by_id = {o["id"]: o for o in objects}
    children = {}
    for o in objects:
        children.setdefault(o.get("parent"), []).append(o)
    canvases = [o for o in objects if component(o, CANVAS) is not None and not o.get("parent")]
    if len(canvases) != 1:
        fail("the boot scene should hold one canvas, not %d" % len(canvases))
    fill_id = None
    for o in objects:
        control = component(o, "LoadScreenControl")
        if control:
            slider = by_id.get(control.get("fillBarImage", {}).get("object"))
            fill = component(slider, "UISlider") if slider else None
            fill_id = fill and fill.get("fillRect", {}).get("object")
    if not fill_id:
        fail("no loading bar (LoadScreenControl's fillBarImage with a fillRect) in the scene")
    # What says the loading is under way: the bar's track, and the labels beside it at the
    # bottom of the same box (its caption). A failure hides them for the page's own message.
    track = by_id[by_id[fill_id]["parent"]].get("parent") if by_id[fill_id].get("parent") else None
    progress = set()
    if track in by_id:
        progress.add(track)
        for o in children.get(by_id[track].get("parent"), []):
            rect = component(o, "UIRect") or {}
            if component(o, "UILabel") and rect.get("anchorMin", [0, 0])[1] == 1:
                progress.add(o["id"])

    css, markup, letters = [], [], set()

    def emit(obj, depth, on_canvas, at_window_origin):
        """One object and what is below it; on_canvas: a child of the canvas, which lies on
        the scene page; at_window_origin: its parent's box starts at the window's corner."""
        fields = component(obj, "UIRect") or {}
        oid = obj["id"]
        if obj.get("active") is False:
            return
        for key in ("position", "rotation", "scale"):
            if key in obj:
                fail("%s: a moved or scaled UI object is not drawn by the page" % oid)
        area = fields.get("area", "Parent")
        if area == "Parent" and on_canvas:
            area = "Scene"
        parts = ["position: absolute;", placement(fields, fill=oid == fill_id)]
        image = component(obj, "UIImage")
        if image:
            if image.get("picture") or image.get("icon"):
                fail("%s: pictures and icons are not drawn by the page" % oid)
            parts.append("background: %s;" % css_colour(image.get("color", "#FFFFFF")))
            radius = image.get("cornerRadius", 0)
            if radius:
                parts.append("border-radius: calc(%s * var(--u));" % num(radius))
            shadows = []
            if image.get("shadowSize"):
                size = image["shadowSize"]
                # The game's rings fade out within a quarter of the size beyond the edge.
                shadows.append("0 calc(%s * var(--u)) calc(%s * var(--u)) calc(%s * var(--u)) "
                               "rgba(13, 15, 31, %s)" % (num(size * SHADOW_DROP), num(size * 0.75),
                                                         num(-size * 0.2), num(SHADOW_OPACITY)))
            if image.get("borderWidth"):
                shadows.append("inset 0 0 0 calc(%s * var(--u)) %s" % (
                    num(image["borderWidth"]), css_colour(image.get("borderColor", "#000000"))))
            if shadows:
                parts.append("box-shadow: %s;" % ", ".join(shadows))
        label = component(obj, "UILabel")
        text = ""
        if label:
            text = label.get("text", "")
            if "<" in text:
                fail("%s: rich text is not drawn by the page" % oid)
            letters.update(text)
            size = label.get("fontSize", 48)
            align = label.get("align", "Left")
            valign = label.get("valign", "Middle")
            # Lines as the game spaces them, in canvas units: centred, the glyphs then sit
            # where the game's do.
            parts.append(
                "display: flex; color: %s; font-size: calc(%s * var(--u) * var(--em)); "
                "line-height: calc(%s * var(--u)); justify-content: %s; align-items: %s; "
                "text-align: %s;%s" % (
                    css_colour(label.get("color", "#FFFFFF")), num(size),
                    num(size * TEXT_LINE_SPACING),
                    {"Left": "flex-start", "Center": "center", "Right": "flex-end"}[align],
                    {"Top": "flex-start", "Middle": "center", "Bottom": "flex-end"}[valign],
                    align.lower(), "" if label.get("wrap", True) else " white-space: nowrap;"))
        css.append("#splash-%s { %s }" % (oid, " ".join(parts)))
        paged = fields.get("twoPages", {})
        if paged.get("use"):
            css.append(".two-pages #splash-%s { %s }" % (oid, placement(paged)))
        pad = "  " * depth
        wrapped = area != "Parent"
        if wrapped:
            if not at_window_origin:
                fail("%s: the page draws an area only under boxes at the window's corner" % oid)
            markup.append('%s<div class="area-%s">' % (pad, area.lower()))
        marked = ' class="progress"' if oid in progress else ""
        markup.append('%s<div id="splash-%s"%s>%s' % (pad, oid, marked, html.escape(text)))
        origin = (wrapped and area == "Window") or (
            not wrapped and at_window_origin and fields.get("anchorMin", [0, 0]) == [0, 0] and
            fields.get("offsetMin", [0, 0]) == [0, 0])
        for child in children.get(oid, []):
            emit(child, depth + 1, False, origin)
        markup.append("%s</div>" % pad)
        if wrapped:
            markup.append("%s</div>" % pad)

    for root in children.get(canvases[0]["id"], []):
        emit(root, 1, True, True)
    font_css, em = text_font_css("".join(sorted(letters)))
    css.insert(0, font_css)
    css.insert(1, "#loading { --em: %s; font-family: 'OpenHouseSplash', sans-serif; "
                  "font-kerning: none; }" % num(em))
    return "\n".join(css), "\n".join(markup)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    scene, template, out = sys.argv[1:]
    css, markup = build(scene)
    page = open(template, encoding="utf-8").read()
    for marker, value in (("/* splash style */", css), ("<!-- splash -->", markup)):
        if page.count(marker) != 1:
            fail("the shell template should hold %s once" % marker)
        page = page.replace(marker, value)
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
