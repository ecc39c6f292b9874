#!/usr/bin/python3
"""Renders what the plug-in prints into pictures of the screen.

Input: the text records the host emulator writes, one screen per block:

    screen 1920 1080 1920x1080-after-reset
    note after the first game start (reference height 900)
    step 0x501CB0
    step 0x501B80 0.9 1.5
    step 0x501BD0 232 156 38 255
    print 30 762 Portland Docks (Portland)

Each print is drawn with the style steps recorded since the previous print. The host's own
font is not ours to ship: letters are DejaVu Sans, sized by the recorded scale, and every
picture says so.

    render.py RECORDS OUTDIR   writes OUTDIR/<name>.png per screen, prints each path
"""
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
CAPTION_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
# Letter height in pixels at a vertical scale of 1.0, and the width the host's letters have
# against ours at the scale pair the plug-in uses (sx/sy = 0.6).
BASE_PIXELS = 24
WIDTH_AT_RATIO_ONE = 1.0 / 0.6
CENTRE_STEP = 0x501C80
LEFT_STEP = 0x501CB0
SCALE_STEP = 0x501B80
COLOUR_STEP = 0x501BD0
BACK_COLOUR_STEP = 0x501DE0


def parse(path):
    screens = []
    for raw in Path(path).read_text().splitlines():
        kind, _, rest = raw.partition(" ")
        if kind == "screen":
            width, height, name = rest.split(" ", 2)
            screens.append({"size": (int(width), int(height)), "name": name, "notes": [],
                            "prints": [], "steps": []})
        elif kind == "note":
            screens[-1]["notes"].append(rest)
        elif kind == "step":
            parts = rest.split()
            screens[-1]["steps"].append((int(parts[0], 16), [float(p) for p in parts[1:]]))
        elif kind == "print":
            x, y, text = rest.split(" ", 2)
            screen = screens[-1]
            screen["prints"].append({"x": float(x), "y": float(y), "text": text,
                                     "steps": screen["steps"]})
            screen["steps"] = []
    return screens


def style_of(steps):
    style = {"centre": False, "scale": (1.0, 1.0), "colour": (255, 255, 255, 255),
             "back": (0, 0, 0, 255)}
    for address, args in steps:
        if address == CENTRE_STEP:
            style["centre"] = True
        elif address == LEFT_STEP:
            style["centre"] = False
        elif address == SCALE_STEP:
            style["scale"] = (args[0], args[1])
        elif address == COLOUR_STEP:
            style["colour"] = tuple(int(a) for a in args)
        elif address == BACK_COLOUR_STEP:
            style["back"] = tuple(int(a) for a in args)
    return style


def text_image(text, style):
    sx, sy = style["scale"]
    size = max(1, round(BASE_PIXELS * sy))
    font = ImageFont.truetype(FONT, size)
    left, top, right, bottom = font.getbbox(text, stroke_width=2)
    layer = Image.new("RGBA", (max(1, right - left), max(1, bottom - top)), (0, 0, 0, 0))
    ImageDraw.Draw(layer).text((-left, -top), text, font=font, fill=style["colour"],
                               stroke_width=2, stroke_fill=style["back"])
    stretch = (sx / sy) * WIDTH_AT_RATIO_ONE if sy else 1.0
    width = max(1, round(layer.width * stretch))
    return layer.resize((width, layer.height), Image.LANCZOS)


def placed(screen):
    """Each print with its rendered letters and their top-left corner on the screen."""
    for item in screen["prints"]:
        style = style_of(item["steps"])
        layer = text_image(item["text"], style)
        x = round(item["x"] - layer.width / 2) if style["centre"] else round(item["x"])
        yield item, layer, (x, round(item["y"]))


def render(screen):
    width, height = screen["size"]
    picture = Image.new("RGBA", (width, height), (0, 0, 0, 255))
    shade = ImageDraw.Draw(picture)
    for row in range(height):  # a dusk sky, so black outlines show
        level = 40 + 50 * row // max(1, height)
        shade.line([(0, row), (width, row)], fill=(level, level + 10, level + 30, 255))
    for item, layer, (x, y) in placed(screen):
        picture.alpha_composite(layer, (x, y))
    caption = ImageFont.truetype(CAPTION_FONT, max(12, height // 60))
    lines = [f"{width} x {height}"] + screen["notes"] + [
        "Preview: letters in DejaVu Sans, not the game's own font"]
    draw = ImageDraw.Draw(picture)
    for i, line in enumerate(lines):
        draw.text((10, 10 + i * (caption.size + 4)), line, font=caption, fill=(200, 200, 200, 255))
    return picture.convert("RGB")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    out = Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    for screen in parse(sys.argv[1]):
        path = out / f"{screen['name']}.png"
        render(screen).save(path)
        print(path)


if __name__ == "__main__":
    main()
