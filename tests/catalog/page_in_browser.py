#!/usr/bin/python3
"""The catalogue's page in a real browser: Debian's chromium, headless, driven through
chromium-driver by python3-selenium, offline.

  page_in_browser.py TYPORIN_CATALOG [--screenshot PNG]

Catalogues a small tree of real fonts (a byte-identical copy and a cut file among them), opens
its index.html from file:// and checks what a user does there: the heading counts the faces,
the search narrows the entries, a filter works, a face's details open, the browser's console
stays free of errors. Then it makes a catalogue of 20,000 faces from that page's data, opens and
filters it, and prints the times (measured, not judged).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

FONTS = "/usr/share/fonts/truetype"
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def make_tree(root):
    os.makedirs(os.path.join(root, "黑体", "子目录"))
    shutil.copy(os.path.join(FONTS, "dejavu", "DejaVuSans.ttf"), os.path.join(root, "DejaVuSans.ttf"))
    shutil.copy(os.path.join(FONTS, "dejavu", "DejaVuSans.ttf"),
                os.path.join(root, "黑体", "子目录", "副本.TTF"))
    shutil.copy(os.path.join(FONTS, "wqy", "wqy-zenhei.ttc"), os.path.join(root, "黑体", "wqy-zenhei.ttc"))
    with open(os.path.join(FONTS, "dejavu", "DejaVuSerif.ttf"), "rb") as f:
        cut = f.read()[:3000]
    with open(os.path.join(root, "cut.ttf"), "wb") as f:
        f.write(cut)


def browser(profile):
    options = webdriver.ChromeOptions()
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--no-first-run",
                 "--disable-dev-shm-usage", "--window-size=1280,900",
                 "--user-data-dir=" + profile):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def shown(driver):
    return driver.find_element(By.ID, "shown").text


def entries_drawn(driver):
    return len(driver.find_elements(By.CSS_SELECTOR, "#items [data-i]"))


def type_search(driver, text):
    box = driver.find_element(By.ID, "search")
    box.clear()
    if text:
        box.send_keys(text)
    else:
        driver.execute_script("arguments[0].dispatchEvent(new Event('input'))", box)


def wait_for(driver, condition, seconds=20):
    WebDriverWait(driver, seconds, poll_frequency=0.02).until(lambda d: condition(d))


def console_errors(driver):
    return [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


def main():
    program = sys.argv[1]
    screenshot = sys.argv[sys.argv.index("--screenshot") + 1] if "--screenshot" in sys.argv else None
    work = tempfile.mkdtemp(prefix="catalog-page-")
    try:
        root = os.path.join(work, "字体")
        make_tree(root)
        run = subprocess.run([program, root], capture_output=True, text=True, stdin=subprocess.DEVNULL)
        check(run.returncode == 0, "typorin-catalog ran: " + run.stderr.strip())
        page = os.path.join(root, "字体目录", "index.html")
        driver = browser(os.path.join(work, "profile"))
        try:
            driver.get("file://" + page)
            # DejaVu Sans twice (a file and its copy) and the three faces of WenQuanYi Zen Hei.
            wait_for(driver, lambda d: d.find_element(By.ID, "heading").text == "共 5 个字体")
            check(driver.find_element(By.ID, "heading").text == "共 5 个字体", "heading “共 5 个字体”")
            check("另有 1 个文件无法读取" in driver.find_element(By.ID, "broken-note").text,
                  "the cut file counted apart")
            check(entries_drawn(driver) == 5, "five entries drawn")

            type_search(driver, "正黑")
            wait_for(driver, lambda d: shown(d) == "显示 3 项")
            check(entries_drawn(driver) == 3, "search for 正黑 narrows to the three WenQuanYi faces")
            type_search(driver, "DEJAVU")
            wait_for(driver, lambda d: shown(d) == "显示 2 项")
            check(True, "search is case-insensitive (DEJAVU finds DejaVu Sans twice)")
            type_search(driver, "子目录")
            wait_for(driver, lambda d: shown(d) == "显示 1 项")
            check(True, "search covers the path")
            type_search(driver, "")
            wait_for(driver, lambda d: shown(d) == "显示 5 项")

            driver.find_element(By.CSS_SELECTOR, "input[data-filter=chinese]").click()
            wait_for(driver, lambda d: shown(d) == "显示 3 项")
            check(True, "the filter “有中文名” keeps the three Chinese faces")
            driver.find_element(By.CSS_SELECTOR, "input[data-filter=chinese]").click()
            driver.find_element(By.CSS_SELECTOR, "input[data-filter=duplicate]").click()
            wait_for(driver, lambda d: shown(d) == "显示 2 项")
            check(True, "the filter “重复” keeps the file and its copy")
            driver.find_element(By.CSS_SELECTOR, "input[data-filter=duplicate]").click()
            driver.find_element(By.CSS_SELECTOR, "input[data-filter=broken]").click()
            wait_for(driver, lambda d: shown(d) == "显示 1 项")
            check("cut.ttf" in driver.find_element(By.ID, "items").text, "the broken file is listed")
            driver.find_element(By.CSS_SELECTOR, "input[data-filter=broken]").click()
            wait_for(driver, lambda d: shown(d) == "显示 5 项")

            type_search(driver, "文泉驿正黑")
            wait_for(driver, lambda d: shown(d) == "显示 1 项")
            driver.find_element(By.CSS_SELECTOR, "#items [data-i]").click()
            wait_for(driver, lambda d: d.find_element(By.ID, "details").is_displayed())
            details = driver.find_element(By.ID, "details-body").text
            check("WenQuanYi Zen Hei" in details and "wqy-zenhei.ttc" in details,
                  "details show the names and the path")
            check("6763 / 6763" in details, "details show GB2312 coverage")
            check("缺少的一级字" not in details, "a face with every level-one character lists none missing")
            check(len(driver.find_elements(By.CSS_SELECTOR, "#details-body button")) > 5,
                  "the fields can be copied")
            driver.find_element(By.ID, "close").click()
            type_search(driver, "")
            wait_for(driver, lambda d: shown(d) == "显示 5 项")
            driver.find_element(By.ID, "view").click()
            wait_for(driver, lambda d: len(d.find_elements(By.CSS_SELECTOR, "#items .row")) == 6)
            check(True, "the list view shows a heading row and five entries")
            driver.find_element(By.ID, "view").click()
            if screenshot:
                time.sleep(0.5)
                driver.save_screenshot(screenshot)
            errors = console_errors(driver)
            check(not errors, "no errors in the browser's console: " + json.dumps(errors, ensure_ascii=False))
        finally:
            driver.quit()

        big_page = make_big_page(page, 20000)
        driver = browser(os.path.join(work, "profile-big"))
        try:
            start = time.monotonic()
            driver.get("file://" + big_page)
            wait_for(driver, lambda d: d.find_element(By.ID, "heading").text == "共 20000 个字体", 60)
            opened = time.monotonic() - start
            timing = driver.execute_script(
                "const t = performance.timing;"
                "const paint = performance.getEntriesByName('first-contentful-paint')[0];"
                "return [t.domContentLoadedEventEnd - t.navigationStart, t.loadEventEnd - t.navigationStart,"
                " paint ? Math.round(paint.startTime) : -1];")
            check(entries_drawn(driver) < 200, "only the visible entries are drawn at 20,000 faces (%d)" % entries_drawn(driver))
            # The grid fills the window's width: the right edge of its last column lies within
            # the page's margin of the viewport's.
            gap = driver.execute_script(
                "const viewport = document.getElementById('viewport');"
                "const right = viewport.getBoundingClientRect().left + viewport.clientWidth;"
                "const cards = Array.from(document.querySelectorAll('#items .card'));"
                "return right - Math.max(...cards.map(c => c.getBoundingClientRect().right));")
            check(0 <= gap <= 12, "the grid fills the window's width (%.0f px left on its right)" % gap)
            start = time.monotonic()
            type_search(driver, "face 1234")
            wait_for(driver, lambda d: shown(d) != "显示 20000 项", 60)
            searched = time.monotonic() - start - 0.12  # less the page's own pause after typing
            # Face 1234 and 11234 and 12340 to 12349.
            check(shown(driver) == "显示 12 项", "search over 20,000 faces: " + shown(driver))
            start = time.monotonic()
            driver.find_element(By.CSS_SELECTOR, "input[data-filter=gb2312]").click()
            wait_for(driver, lambda d: shown(d) != "显示 12 项", 60)
            filtered = time.monotonic() - start
            type_search(driver, "")
            # Three of the five faces have all of GB 2312: WenQuanYi Zen Hei's.
            wait_for(driver, lambda d: shown(d) == "显示 12000 项", 60)
            start = time.monotonic()
            driver.execute_script("document.getElementById('viewport').scrollTop = 1e6;")
            wait_for(driver, lambda d: d.execute_script(
                "return Math.max(...Array.from(document.querySelectorAll('#items [data-i]')).map(n => +n.dataset.i))") > 1000, 60)
            scrolled = time.monotonic() - start
            sort = driver.find_element(By.ID, "sort")
            start = time.monotonic()
            driver.execute_script("arguments[0].value='size'; arguments[0].dispatchEvent(new Event('change'))", sort)
            sorted_ = time.monotonic() - start
            errors = console_errors(driver)
            check(not errors, "no errors in the console at 20,000 faces: " + json.dumps(errors[:3], ensure_ascii=False))
            print("20,000 faces: page %.1f MB; opened (heading shown, from the driver's request) in %.2f s; "
                  "DOMContentLoaded %d ms, load %d ms, first paint %d ms after the navigation began; "
                  "search %.2f s; filter %.2f s; scroll to the end %.2f s; sort by size %.2f s"
                  % (os.path.getsize(big_page) / 1e6, opened, timing[0], timing[1], timing[2], searched,
                     filtered, scrolled, sorted_))
        finally:
            driver.quit()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


def make_big_page(page, count):
    """The page's data repeated to `count` faces, each named apart; specimens as they are."""
    with open(page, encoding="utf-8") as f:
        html = f.read()
    marker = '<script type="application/json" id="catalog-data">'
    start = html.index(marker) + len(marker)
    end = html.index("</script>", start)
    data = json.loads(html[start:end])
    faces = [e for e in data["entries"] if len(e) > 6]
    entries = []
    for i in range(count):
        e = list(faces[i % len(faces)])
        e[12] = "Face %d" % i          # family_en
        e[8] = e[8] and "%s %d" % (e[8], i)  # family_zh_cn
        e[0] = "sub%d/font%d.ttf" % (i // 500, i)
        e[2] = 1000 + i * 7 % 5000
        e[33] = ""
        e[34] = ""
        entries.append(e)
    data["entries"] = entries
    text = json.dumps(data, ensure_ascii=False).replace("<", "\\u003c")
    big = html[:start] + text + html[end:]
    path = os.path.join(os.path.dirname(page), "big.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(big)
    return path


if __name__ == "__main__":
    sys.exit(main())
