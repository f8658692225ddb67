#!/usr/bin/env bash
# The kill-9 soak: plays real levels through the headless script runner and SIGKILLs the game at
# random moments, ROUNDS times (default 30). After every kill the saved data must pass SQLite's
# integrity check, and every win the game had confirmed (a `dump` line it printed after the frame
# of the win, whose writes end that frame) must still be on disk.
#
# Some rounds add a hazard: the lock file removed while the game runs (it must take it again), a
# second copy started on the same folder (it must refuse, and never lower the progress), the saved
# data held by another program at start (the round runs to its end; its wins must be merged in
# once it frees up), "levelPassed" stored as a float (a higher win replaces it), or events.jsonl a
# FIFO nobody reads (the round must still run to its end).
#   scripts/soak.sh [ROUNDS] [PROGRAM]      (PROGRAM: default build/ci/app/strokewise)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-30}"
program="${2:-build/ci/app/strokewise}"
[ -x "$program" ] || program=build/dev/app/strokewise
exec python3 - "$rounds" "$program" <<'PY'
import json, os, random, shutil, sqlite3, subprocess, sys, tempfile, time

rounds, program = int(sys.argv[1]), sys.argv[2]
levels = json.load(open("assets/levels.json"))
random.seed(int(os.environ.get("SOAK_SEED", "0")) or None)
data = tempfile.mkdtemp(prefix="strokewise-soak-")
env = dict(os.environ, SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0")
# No interstitial between the wins: an ad over the board would end the script early.
settings = os.path.join(tempfile.mkdtemp(prefix="strokewise-soak-settings-"), "settings.json")
with open(settings, "w") as out:
    json.dump({"AdvertisementManager": {"enableInterstitial": False}}, out)

def answer(index):
    return [str(n) for n in levels[index][2]]

def stored(key):
    path = os.path.join(data, "prefs.sqlite3")
    if not os.path.exists(path):
        return None
    db = sqlite3.connect(path)  # read-write, as the game opens it: a hot journal is rolled back
    try:
        check = db.execute("PRAGMA integrity_check").fetchone()[0]
        if check != "ok":
            sys.exit(f"soak: integrity check failed: {check}")
        row = db.execute("SELECT value FROM prefs WHERE key = ?", (key,)).fetchone()
        return row[0] if row else None
    finally:
        db.close()

def play(passed, log, err=subprocess.DEVNULL):
    script = ""
    for k in range(5):  # five levels in a row from the next one, a dump after each win
        script += "wait 2.5\n" if k == 0 else "tap btnContinue\nwait 3.5\n"
        script += "".join(f"tap node_{n}\n" for n in answer(passed + k))
        script += "wait 0.2\ndump\nwait 1.3\n"
    script += "quit\n"
    game = subprocess.Popen([program, "--headless", "--level", str(passed + 1), "--data-dir", data,
                             "--settings", settings, "--script", "-"], stdin=subprocess.PIPE, stdout=log,
                            stderr=err, env=env, text=True)
    game.stdin.write(script)
    game.stdin.close()
    return game

# How long a round takes unkilled: kills fall anywhere within it.
with tempfile.TemporaryFile("w+") as log:
    began = time.time()
    play(0, log).wait()
    longest = float(os.environ.get("SOAK_MAX_DELAY", 0)) or (time.time() - began) * 1.1
shutil.rmtree(data)
os.makedirs(data)

kills = wins = confirmed_total = 0
hazards = {}
start = time.time()
prefs = os.path.join(data, "prefs.sqlite3")
lock = prefs + ".lock"
events = os.path.join(data, "events.jsonl")
for round_number in range(1, rounds + 1):
    passed = int(stored("levelPassed") or 0)
    if passed >= len(levels) - 8:
        shutil.rmtree(data)
        os.makedirs(data)
        passed = 0
    hazard = random.choice([None, None, None, "lock removed", "second copy", "held at start",
                            "float row", "FIFO events"])
    if hazard in ("held at start", "float row") and not os.path.exists(prefs):
        hazard = None
    hazards[hazard] = hazards.get(hazard, 0) + 1
    holder = None
    if hazard == "held at start":
        holder = sqlite3.connect(prefs, isolation_level=None)
        holder.execute("BEGIN EXCLUSIVE")
    elif hazard == "float row":
        db = sqlite3.connect(prefs)
        db.execute("UPDATE prefs SET type = 'float', value = CAST(value AS REAL)"
                   " WHERE key = 'levelPassed'")
        db.commit()
        db.close()
    elif hazard == "FIFO events":
        if os.path.lexists(events):
            os.remove(events)
        os.mkfifo(events)
    log = tempfile.TemporaryFile("w+")  # a file, not a pipe: the game never waits on us
    err = tempfile.TemporaryFile("w+")
    game = play(passed, log, err)
    if hazard in ("held at start", "FIFO events"):
        # Not killed: the round must run to its end, and its wins reach the file.
        if holder:
            time.sleep(1.2)
            holder.execute("ROLLBACK")
            holder.close()
        try:
            status = game.wait(timeout=max(30, 5 * longest))
        except subprocess.TimeoutExpired:
            game.kill()
            sys.exit(f"soak: round {round_number} ({hazard}): the game did not finish")
        if status != 0:
            err.seek(0)
            sys.exit(f"soak: round {round_number} ({hazard}): the game exited {status}:\n"
                     + err.read()[-2000:])
        if hazard == "FIFO events":
            os.remove(events)
    else:
        delay = random.uniform(0, longest)
        if hazard == "lock removed":
            time.sleep(delay / 2)
            if os.path.lexists(lock):
                os.remove(lock)
            time.sleep(delay / 2)
        elif hazard == "second copy":
            time.sleep(delay / 2)
            with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
                second = play(0, out, err)
                second.wait()
                err.seek(0)
                said = err.read()
            if game.poll() is None and (second.returncode != 1 or "already running" not in said):
                sys.exit(f"soak: round {round_number}: a second copy ran beside the first "
                         f"(status {second.returncode})")
            time.sleep(delay / 2)
        else:
            time.sleep(delay)
        if game.poll() is None:
            game.kill()
            kills += 1
        game.wait()
    err.close()
    log.seek(0)
    out = log.read()
    log.close()
    confirmed = passed
    stars = {}
    for line in out.splitlines():
        if not line.startswith("{"):
            continue
        try:
            state = json.loads(line)
        except ValueError:
            continue  # a line cut by the kill was never confirmed
        gd = state.get("gameData", {})
        confirmed = max(confirmed, gd.get("levelPassed", 0))
        for i, s in enumerate(gd.get("lvStar", [])):
            stars[i] = max(stars.get(i, 0), s)
    wins += confirmed - passed
    confirmed_total += 1 if confirmed > passed else 0
    on_disk = int(stored("levelPassed") or 0)
    if on_disk < confirmed:
        sys.exit(f"soak: round {round_number}: levelPassed {confirmed} was confirmed, "
                 f"{on_disk} is on disk")
    for i, s in stars.items():
        if s and (stored(f"levelStar_{i}") or 0) < s:
            sys.exit(f"soak: round {round_number}: level {i + 1}'s {s} stars were confirmed, "
                     "not on disk")
    if os.path.exists(os.path.join(data, "prefs.sqlite3.lock")) and any(
            name.startswith("prefs.sqlite3.corrupt") for name in os.listdir(data)):
        sys.exit(f"soak: round {round_number}: the saved data was moved aside")
shutil.rmtree(data, ignore_errors=True)
shutil.rmtree(os.path.dirname(settings), ignore_errors=True)
named = ", ".join(f"{count} {name}" for name, count in sorted(hazards.items(), key=str) if name)
print(f"soak: {rounds} rounds, {kills} killed, {wins} confirmed wins all on disk, "
      f"databases intact ({time.time() - start:.0f} s); hazards: {named or 'none'}")
PY
