"""The message viewer's toolbar strip: the watcher's images where the commands are the same,
a few of its own for saving, copying and moving between messages.

Run it to write toolbar.bmp beside it. The colour rules of the watcher's strip hold here too:
silver is the transparent background and never appears inside an image.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'watcher', 'resources', 'icons'))

import toolbar_art as art  # noqa: E402

FLOPPY = (
    'kkkkkkkkkkkkkk',
    'knkwwwwwwwwknk',
    'knkwwwwwwwwknk',
    'knkwggggggwknk',
    'knkwwwwwwwwknk',
    'knkwggggggwknk',
    'knkwwwwwwwwknk',
    'knnkkkkkkkknnk',
    'knnnnnnnnnnnnk',
    'knnkkkkkkkknnk',
    'knnkwwkkkkknnk',
    'knnkwwkkkkknnk',
    'knnkwwkkkkknnk',
    '.kkkkkkkkkkkkk',
)

ARROW_UP = (
    '....k....',
    '...klk...',
    '..klllk..',
    '.klllllk.',
    'kkkllllkk',
    '...lllk..',
    '..klllk..',
    '..klllk..',
    '..klllk..',
    '..kkkkk..',
)

ARROW_DOWN = tuple(reversed(ARROW_UP))


def save():
    return art.Cell().paste(FLOPPY, 2, 2)


def copy():
    return art.Cell().paste(art.SHEET, 0, 0).paste(art.SHEET, 6, 3, ring=True)


def previous():
    return art.Cell().paste(art.LETTER, 1, 4).paste(ARROW_UP, 9, 0, ring=True)


def next_():
    return art.Cell().paste(art.LETTER, 1, 0).paste(ARROW_DOWN, 9, 8, ring=True)


# In button order; the frame's code picks images by these positions.
IMAGES = (art.run_mail, save, art.close, copy, art.reply, art.reply_all, art.forward, art.delete,
          previous, next_, art.print_)


def strip():
    cells = [make().px for make in IMAGES]
    return [sum((c[y] for c in cells), []) for y in range(art.CELL_H)]


if __name__ == '__main__':
    with open(os.path.join(HERE, 'toolbar.bmp'), 'wb') as out:
        out.write(art.encode_bmp(strip()))
