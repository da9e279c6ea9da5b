#!/usr/bin/env python3
"""tools/checks/check-test-folders names each test of a listing that has no
folders of its own (none, some of the three, the user's, another test's) and
passes a listing where each has its own, whatever else its environment
holds."""
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
from load_script import load_script  # noqa: E402

CHECKER = load_script("check-test-folders")
HOMES = "/build/tests/homes"


def test(name, *entries):
    """A test as ctest's json-v1 listing gives it."""
    properties = [{"name": "TIMEOUT", "value": 120}]
    if entries:
        properties.append({"name": "ENVIRONMENT", "value": list(entries)})
    return {"name": name, "command": ["/bin/true"], "properties": properties}


def own(folder):
    return (f"XDG_CONFIG_HOME={HOMES}/{folder}/config", f"XDG_STATE_HOME={HOMES}/{folder}/state",
            f"HOME={HOMES}/{folder}/home")


class CheckTestFoldersTest(unittest.TestCase):
    def findings(self, *tests):
        return list(CHECKER.findings(list(tests), HOMES))

    def test_tests_with_their_own_folders_pass(self):
        self.assertEqual(self.findings(test("Suite.Case", "QT_QPA_PLATFORM=offscreen", *own("Suite.Case")),
                                       test("structure_checks", *own("structure_checks")),
                                       test("Param/Case.Row/0", *own("Param_Case.Row_0"))), [])

    def test_a_test_without_its_own_folders_is_named(self):
        cases = [
            (test("no_environment"), "no_environment: its own folders are not in /build/tests/homes: "
                                     "no XDG_CONFIG_HOME, no XDG_STATE_HOME, no HOME"),
            (test("settings_only", "LC_ALL=C.UTF-8", f"XDG_CONFIG_HOME={HOMES}/settings_only/config"),
             "settings_only: its own folders are not in /build/tests/homes: no XDG_STATE_HOME, no HOME"),
            (test("users_state", *own("users_state")[:2], "HOME=/home/someone"),
             "users_state: its own folders are not in /build/tests/homes: HOME=/home/someone"),
            (test("shared_config", f"XDG_CONFIG_HOME={HOMES}/../xdg-config", *own("shared_config")[1:]),
             f"shared_config: its own folders are not in /build/tests/homes: XDG_CONFIG_HOME={HOMES}/../xdg-config"),
            (test("mixed", *own("mixed")[:2], f"HOME={HOMES}/other/home"),
             "mixed: its folders lie in the folders of 2 tests"),
        ]
        for bad, line in cases:
            with self.subTest(test=bad["name"]):
                found = self.findings(test("fine", *own("fine")), bad)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(line), found)

    def test_two_tests_sharing_their_folders_are_named(self):
        self.assertEqual(self.findings(test("first", *own("first")), test("second", *own("first"))),
                         [f"second: shares {HOMES}/first with first"])


if __name__ == "__main__":
    unittest.main(verbosity=2)  # each case named as it starts
