"""A check script of tools/checks (a Python file without the .py ending) as a
module, so that its tests call its functions in their own process."""
import importlib.machinery
import importlib.util
import os

CHECKS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "checks")


def load_script(name):
    """tools/checks/NAME as a module; its path is the module's __file__."""
    module_name = name.replace("-", "_")
    loader = importlib.machinery.SourceFileLoader(module_name, os.path.join(CHECKS, name))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(module_name, loader))
    loader.exec_module(module)
    return module
