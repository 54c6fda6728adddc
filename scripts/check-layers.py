#!/usr/bin/env python3
"""Checks that includes run one way through the layers:

    foundation <- libs <- subsystems <- ui <- app

Subsystems may use each other only along the arrows in SUBSYSTEM_USES (a fixed order, so no two
ever depend on each other), and an include of a subsystem's header names its folder
("tuning/Tuner.h"). Usage: check-layers.py [ROOT]. Prints each wrong-way include and exits 1.
"""
import os
import re
import sys

# What each subsystem may include besides foundation and the companion libraries.
SUBSYSTEM_USES = {
    'sdk': set(),
    'settings': set(),
    'modeldb': {'settings'},
    'osd': {'sdk', 'settings'},
    'server': {'osd', 'settings'},
    'monitoring': {'sdk', 'osd', 'settings'},
    'metrics': {'monitoring'},
    'hotkeys': {'settings'},
    'curves': {'settings', 'monitoring'},
    'tuning': {'sdk', 'settings', 'modeldb'},
    'update': {'settings', 'modeldb'},
    'control': {'sdk', 'settings', 'tuning'},
}
SUBSYSTEMS = set(SUBSYSTEM_USES)
UI_USES = SUBSYSTEMS
APP_USES = SUBSYSTEMS | {'ui'}
LIBS = ['foundation', 'libs']
CHECKED = sorted(SUBSYSTEMS) + ['ui', 'app'] + LIBS
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def allowed(src, dst):
    if src == dst:
        return True
    if src == 'foundation':
        return False
    if src == 'libs':
        return False
    if src in SUBSYSTEMS:
        return dst in SUBSYSTEM_USES[src]
    if src == 'ui':
        return dst in UI_USES
    if src == 'app':
        return dst in APP_USES
    return True


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    folders = set(SUBSYSTEMS) | {'ui', 'app'}
    headers = {}  # bare file name -> folders that hold a header of that name
    for top in folders:
        for base, _, names in os.walk(os.path.join(root, top)):
            for n in names:
                if n.endswith('.h'):
                    headers.setdefault(n, set()).add(top)
    errors = []
    for top in CHECKED:
        for base, _, names in os.walk(os.path.join(root, top)):
            for n in sorted(names):
                if not n.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(base, n)
                rel = os.path.relpath(path, root)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        name = m.group(1)
                        first = name.split('/')[0]
                        if first in folders and os.path.exists(os.path.join(root, name)):
                            if not allowed(top, first):
                                errors.append(f'{rel}:{number}: {top}/ must not include {name}')
                        elif top in folders and (os.path.exists(os.path.join(base, name)) or name in headers):
                            errors.append(f'{rel}:{number}: "{name}" does not name its folder')
    for e in errors:
        print(e)
    if errors:
        print(f'{len(errors)} include(s) run the wrong way')
        return 1
    print('includes: every arrow runs one way')
    return 0


if __name__ == '__main__':
    sys.exit(main())
