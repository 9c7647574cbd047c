#!/usr/bin/env python3
"""The program as a screen reader meets it, through AT-SPI (pyatspi).

Each window's accessible tree is walked: a control a user can act on (it takes the focus or
has an action) must have a name and a role that says what it is, and every control of the
window's table must be there with its role. The main path is driven by accessible names
alone: the first-start box, "Добавить запись", both boxes filled, "Добавить", the entry in the
list and in the catalogue file.

    walk.py PROGRAM      (run through run.sh, which provides X, D-Bus and a portable folder)
"""

import os
import subprocess
import sys
import time

import pyatspi

PROGRAM = sys.argv[1]
FOLDER = os.path.dirname(PROGRAM)
TIMEOUT = 10.0

# Roles a control a user acts on may have; a node that acts with any other role is wrong.
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box", "list",
    "list item", "text", "entry", "password text", "slider", "scroll bar", "spin button",
    "link", "menu item", "check menu item", "radio menu item", "menu", "page tab",
}
# Actions every focusable node has; they do not make it a control.
PASSIVE_ACTIONS = {"SetFocus"}

# Each window's controls as a screen reader must hear them: (role, accessible name).
MAIN_WINDOW = [
    ("text", "Поиск"),
    ("list", "Записи"),
    ("text", "Текст записи"),
    ("link", "Windows 7 здесь!"),
    ("link", "Сайт партнёра"),
    ("push button", "Добавить запись"),
    ("push button", "Просмотр скриншота"),
    ("push button", "Конфигурация"),
    ("push button", "Обновить базу"),
    ("push button", "О программе..."),
]
ADD_WINDOW = [
    ("text", "Имя:"),
    ("text", "Данные:"),
    ("push button", "Добавить"),
    ("push button", "Отмена"),
]
OPTIONS_WINDOW = [
    ("scroll bar", "Уровень прозрачности (125-255):"),
    ("text", "Уровень прозрачности"),
    ("check box", "Показывать счётчик запусков"),
    ("check box", "Показывать заставку"),
    ("check box", "Убрать рекламу при запуске."),
    ("check box", "Поверх всех окон"),
    ("check box", "Выход через taskkill (если вылетает ошибка)"),
    ("push button", "OK"),
]
UPDATE_WINDOW = [
    ("combo box", None),  # named by what it holds: the server's address
    ("push button", "Обновить!"),
]
ABOUT_WINDOW = [
    ("push button", "Команда Vantrelic"),
    ("link", "Сайт программы в интернете"),
    ("link", "Написать письмо автору"),
    ("push button", "Скопировать номера ICQ в буфер обмена"),
    ("link", "Форум программы"),
    ("link", "Прислать пасхалку"),
    ("link", "2005-2008 команда Vantrelic"),
    ("link", "Посетите сайт нашего партнёра: там тоже много секретов!"),
    ("image", "Vantrelic"),
]
ACTIVATION_TOOL = [
    ("push button", "Выполнить активацию superbar"),
    ("push button", "Запустить рабочий стол"),
    ("radio button", "Я использую 32х битную windows 7"),
    ("radio button", "Я использую 64х битную windows 7"),
    ("check box", "Сведения верны."),
    ("push button", "Выход"),
]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def wait_for(what, probe, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while True:
        try:
            found = probe()
        except Exception:  # the tree changes under us while windows come and go
            found = None
        if found:
            return found
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def actions(node):
    try:
        a = node.queryAction()
    except NotImplementedError:
        return []
    return [a.getName(i) for i in range(a.nActions)]


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def children(node):
    return [c for c in node if c is not None]


def walk(node):
    """Every shown node under node, node first."""
    yield node
    for c in children(node):
        if showing(c):
            yield from walk(c)


def find(root, role, name):
    for n in walk(root):
        if n.getRoleName() == role and (name is None or n.name == name):
            return n
    return None


class Program:
    def __init__(self, *args):
        self.process = subprocess.Popen([PROGRAM, *args], cwd=FOLDER)
        self.app = wait_for("the program on the accessibility bus", self._find_app)

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            if app.get_process_id() == self.process.pid and app.childCount:
                return app
        return None

    def window(self, role, name):
        """The shown top-level window holding that control."""
        def probe():
            for w in children(self.app):
                if showing(w) and find(w, role, name):
                    return w
            return None
        return wait_for("the window with %s %r" % (role, name), probe)

    def gone(self, role, name):
        wait_for("the window with %s %r to close" % (role, name),
                 lambda: not any(showing(w) and find(w, role, name)
                                 for w in children(self.app)))

    def end(self):
        # Only the program this script started.
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def audit(title, window, table, window_role="frame"):
    """Fails on a control without a name or with the wrong role, and on a missing one."""
    print("window %r: %s %r" % (title, window.getRoleName(), window.name), flush=True)
    if window.getRoleName() != window_role:
        fail("%s: the window is a %r, not a %r" % (title, window.getRoleName(), window_role))
    if not window.name.strip():
        fail("%s: the window has no name" % title)
    for n in walk(window):
        role = n.getRoleName()
        focusable = n.getState().contains(pyatspi.STATE_FOCUSABLE)
        acting = [a for a in actions(n) if a not in PASSIVE_ACTIONS]
        parent = n.parent
        # A combo box's own drop-down list and a text box's scroll bars are Qt's parts of
        # those controls, not controls of the window.
        if parent is not None and parent.getRoleName() == "combo box":
            continue
        if role == "scroll bar" and not focusable:
            continue
        if not (focusable or acting):
            continue
        if role not in CONTROL_ROLES:
            # Text a user can select (a message box's) takes the focus and is still text.
            if role == "label" and not acting:
                continue
            fail("%s: %r acts (%s) but its role is %r"
                 % (title, n.name, ", ".join(acting) or "focus", role))
            continue
        if not n.name.strip():
            fail("%s: a %s without a name" % (title, role))
    for role, name in table:
        found = [n for n in walk(window) if n is not window and (name is None or n.name == name)]
        if not found:
            fail("%s: no control named %r" % (title, name))
        elif not any(n.getRoleName() == role for n in found):
            fail("%s: %r is a %r, not a %r"
                 % (title, name, found[0].getRoleName(), role))
        else:
            shown = next(n for n in found if n.getRoleName() == role)
            print("  %s %r" % (role, shown.name), flush=True)


def control(window, role, name):
    return wait_for("%s %r" % (role, name), lambda: find(window, role, name))


def press(window, role, name):
    node = control(window, role, name)
    names = actions(node)
    if "Press" not in names:
        raise AssertionError("%s %r cannot be pressed (actions: %s)" % (role, name, names))
    node.queryAction().doAction(names.index("Press"))


def type_into(window, name, text):
    node = control(window, "text", name)
    node.queryEditableText().setTextContents(text)
    wait_for("the text in " + repr(name), lambda: text_of(node) == text)


def text_of(node):
    t = node.queryText()
    return t.getText(0, t.characterCount)


def in_catalogue(name):
    """The tables holding an entry of that name, as the sqlite3 tool reads the file."""
    db = os.path.join(FOLDER, "Vantrelic.dat")
    tables = subprocess.run(
        ["sqlite3", db, "SELECT name FROM sqlite_master WHERE type = 'table'"],
        check=True, capture_output=True, text=True).stdout.split()
    found = []
    for table in tables:
        count = subprocess.run(
            ["sqlite3", db, 'SELECT count(*) FROM "%s" WHERE Name = \'%s\''
             % (table, name.replace("'", "''"))],
            check=True, capture_output=True, text=True).stdout.strip()
        if count != "0":
            found.append(table)
    return found


def first_session():
    program = Program()
    try:
        # A portable folder's first start says the catalogue was made anew, in Qt's own box.
        box = program.window("push button", "ОК")
        audit("first-start box", box, [("push button", "ОК")], "alert")
        if not any("Главний файл программы не найден!" in n.name for n in walk(box)):
            fail("first-start box: its text is not read")
        press(box, "push button", "ОК")

        main = program.window("push button", "Добавить запись")
        control(main, "link", "Количество записей: 0")
        audit("main window", main, MAIN_WINDOW)
        # Each main-window button reads as its caption, and can be pressed while enabled.
        for role, name in MAIN_WINDOW:
            if role != "push button":
                continue
            button = control(main, role, name)
            enabled = button.getState().contains(pyatspi.STATE_ENABLED)
            if enabled != ("Press" in actions(button)):
                fail("main window: %r is %s but offers %s"
                     % (name, "enabled" if enabled else "disabled", actions(button)))

        # The main path, by name alone.
        press(main, "push button", "Добавить запись")
        add = program.window("push button", "Добавить")
        audit("add window", add, ADD_WINDOW, "dialog")
        type_into(add, "Имя:", "Windows 7")
        type_into(add, "Данные:", "Пасхалка, найденная без мыши.")
        press(add, "push button", "Добавить")
        entries = control(main, "list", "Записи")
        wait_for("the new entry in the list",
                 lambda: find(entries, "list item", "Windows 7"))
        # The add window has always written the shorter wording of the count.
        control(main, "link", "Количество: 1")
        tables = in_catalogue("Windows 7")
        if len(tables) != 1:
            fail("the new entry is in %d tables of the catalogue file" % len(tables))
        else:
            print("  the entry is in the file, table " + tables[0], flush=True)
        # The boxes are empty again for the next one.
        if text_of(control(add, "text", "Имя:")):
            fail("add window: the name box was not cleared")
        press(add, "push button", "Отмена")
        program.gone("push button", "Добавить")

        # Choosing this entry turns the count into a link to a small tool.
        item = find(entries, "list item", "Windows 7")
        item.queryAction().doAction(actions(item).index("Toggle"))
        wait_for("the entry chosen",
                 lambda: text_of(control(main, "text", "Текст записи")).startswith("Пасхалка"))
        press(main, "link", "Windows 7 superbar")
        tool = program.window("push button", "Запустить рабочий стол")
        audit("small tool", tool, ACTIVATION_TOOL)
        press(tool, "push button", "Выход")
        program.gone("push button", "Запустить рабочий стол")

        press(main, "push button", "Конфигурация")
        options = program.window("check box", "Показывать заставку")
        audit("options window", options, OPTIONS_WINDOW, "dialog")
        press(options, "push button", "OK")
        program.gone("check box", "Показывать заставку")

        press(main, "push button", "Обновить базу")
        update = program.window("push button", "Обновить!")
        audit("update window", update, UPDATE_WINDOW, "dialog")
    finally:
        program.end()


def second_session():
    program = Program()
    try:
        main = program.window("push button", "Добавить запись")
        press(main, "push button", "О программе...")
        about = program.window("push button", "Команда Vantrelic")
        audit("about window", about, ABOUT_WINDOW)
        press(about, "push button", "Команда Vantrelic")
        roll = program.window("label", "Титры")
        cast = find(roll, "label", "Титры")
        if "Vantrelic" not in cast.description:
            fail("credits roll: the credits are not read")
        else:
            print("window 'credits roll'\n  label 'Титры' with the credits", flush=True)
    finally:
        program.end()


def main():
    started = time.monotonic()
    try:
        first_session()
        second_session()
    except AssertionError as e:
        fail(str(e))
    print("%.1f s" % (time.monotonic() - started))
    if failures:
        print("%d accessibility failure(s)" % len(failures))
        return 1
    print("every window passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
