#!/usr/bin/python3
"""Renders one recorded screen and checks where its texts landed.

    check.py RECORDS NAME X Y [X Y ...]

For the screen NAME, each text's anchor must be the position given, in print order: the
left edge and top of a left-aligned text, the middle and top of a centred one. Every text
must lie wholly inside the screen, its letters must really be drawn in its colour there, and
no letter of that colour may appear anywhere else.
"""
import sys

import render


def main():
    records, name, positions = sys.argv[1], sys.argv[2], [int(v) for v in sys.argv[3:]]
    screen = next((s for s in render.parse(records) if s["name"] == name), None)
    if screen is None:
        sys.exit(f"no screen {name} in {records}")
    expected = list(zip(positions[0::2], positions[1::2]))
    items = list(render.placed(screen))
    if len(items) != len(expected):
        sys.exit(f"{name}: {len(items)} texts printed, {len(expected)} expected")

    picture = render.render(screen)
    width, height = screen["size"]
    pixels = picture.load()
    boxes = []
    for (item, layer, (x, y)), (want_x, want_y) in zip(items, expected):
        centre = render.style_of(item["steps"])["centre"]
        anchor = (round(item["x"]), round(item["y"]))
        if anchor != (want_x, want_y):
            sys.exit(f"{item['text']!r} anchored at {anchor}, expected {(want_x, want_y)}")
        box = (x, y, x + layer.width, y + layer.height)
        if box[0] < 0 or box[1] < 0 or box[2] > width or box[3] > height:
            sys.exit(f"{item['text']!r} at {box} leaves the {width} x {height} screen")
        if centre and abs((box[0] + box[2]) / 2 - want_x) > 1:
            sys.exit(f"{item['text']!r} is not centred on {want_x}: {box}")
        boxes.append((box, render.style_of(item["steps"])["colour"][:3]))

    def near(pixel, colour):
        return all(abs(a - b) <= 12 for a, b in zip(pixel, colour))

    for box, colour in boxes:
        inside = sum(near(pixels[px, py], colour)
                     for px in range(box[0], box[2]) for py in range(box[1], box[3]))
        if inside < 50:
            sys.exit(f"hardly any letters drawn in {box}")
    colours = {colour for _, colour in boxes}
    for py in range(0, height, 2):
        for px in range(0, width, 2):
            if any(near(pixels[px, py], c) for c in colours) and not any(
                    b[0] <= px < b[2] and b[1] <= py < b[3] for b, _ in boxes):
                sys.exit(f"text colour at {(px, py)}, outside every text")
    print(f"{name}: {len(boxes)} texts where they belong, inside the screen")


if __name__ == "__main__":
    main()
