"""Developer entry: python3 -m engine '<request json>' prints the result record."""
import json
import sys

from .core import run


def main(argv):
    if len(argv) != 1:
        print("usage: python3 -m engine '<request json>'", file=sys.stderr)
        return 2
    try:
        out = run(argv[0])
    except (ValueError, TypeError) as err:
        print("not a JSON request object: %s" % err, file=sys.stderr)
        return 2
    print(json.dumps(json.loads(out), ensure_ascii=False, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
