"""What the end-to-end tests share: the failures found so far, and a run of a program."""

import subprocess

failures = []


def check(condition, message):
    """Notes `message` as a failure unless `condition` holds; gives the condition back."""
    if not condition:
        failures.append(message)
    return condition


def run(program, *arguments, folder):
    """Runs `program` in `folder`, its output streams captured."""
    return subprocess.run([program, *arguments], capture_output=True, timeout=300, cwd=folder)
