#!/usr/bin/env python3
"""Checks that fixed settings keys are read and written through the settings table.

Outside settings/ (and the tests), a call of GetSettingString, GetSettingInt, SetSettingString,
SetSettingInt or DeleteSetting whose section and key are both written out as text names a fixed
key: such a key belongs in settings/SettingsTable.h and is reached as QvSetting::<id>, so that its
default lives in one place. The section-and-key functions stay for the families of keys named at
run time ("Source <name>", "OSDLayout<N>", plug-in switches, fan curve records).
Usage: check-settings-reads.py [ROOT]. Prints each such call and exits 1.
"""
import os
import re
import sys

CALL = re.compile(r'\b(?:Get|Set)Setting(?:String|Int)\s*\(\s*"[^"]*"\s*,\s*"[^"]*"|\bDeleteSetting\s*\(\s*"[^"]*"\s*,\s*"')
SKIPPED = {'settings', 'tests', 'build', 'dist', '.git'}


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    errors = []
    for top in sorted(os.listdir(root)):
        if top in SKIPPED or not os.path.isdir(os.path.join(root, top)):
            continue
        for base, _, names in os.walk(os.path.join(root, top)):
            for n in sorted(names):
                if not n.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(base, n)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        if CALL.search(line):
                            errors.append(f'{os.path.relpath(path, root)}:{number}: {line.strip()}')
    for e in errors:
        print(e)
    if errors:
        print(f'{len(errors)} fixed key(s) read or written by name instead of through the settings table')
        return 1
    print('settings: every fixed key goes through the settings table')
    return 0


if __name__ == '__main__':
    sys.exit(main())
