"""The rows of the benchmark table and how they print."""

from dataclasses import dataclass

NOT_BUILT = "not built"


@dataclass
class Row:
    measure: str
    figure: str
    beside: str = "—"
    ratio: str = "—"
    target: str = "—"
    stands: str = "—"
    runs: str = "—"


def judged(met):
    return "met" if met else "**missed**"


def skipped(measure, reason, target="—"):
    return Row(measure, NOT_BUILT, reason, "—", target, NOT_BUILT)


def markdown(rows):
    header = ["measure", "figure", "beside it", "ratio", "target", "stands", "runs (median of)"]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for row in rows:
        cells = [row.measure, row.figure, row.beside, row.ratio, row.target, row.stands, row.runs]
        lines.append("| " + " | ".join(cell.replace("|", "\\|") for cell in cells) + " |")
    return "\n".join(lines)


def seconds(value):
    return "%.3f s" % value


def percent(value):
    return "%.2f %%" % (100 * value)
