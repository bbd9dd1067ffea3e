"""What the virtual printer received: one job log line per document (scripts/services/print-stack
keeps a copy of each), read back as PDFs and told apart by the report each one shows."""

import collections
import re
import subprocess


class PrinterSpool:
    def __init__(self, job_log):
        self.job_log = job_log

    def documents(self):
        """The received documents, oldest first: dicts of the job log's NAME=value fields."""
        with open(self.job_log, encoding="utf-8") as lines:
            return [dict(field.split("=", 1) for field in line.rstrip("\n").split("\t"))
                    for line in lines if line.strip()]

    @staticmethod
    def is_pdf(document):
        with open(document["file"], "rb") as content:
            return content.read(5) == b"%PDF-"

    @staticmethod
    def report_id(document):
        """The report a document shows: the simulator titles each PDF "Report <id>", and the
        title survives the print system's rewriting of the file."""
        info = subprocess.run(["pdfinfo", document["file"]], check=True, capture_output=True,
                              text=True).stdout
        title = re.search(r"^Title:\s*Report (\S+)\s*$", info, re.MULTILINE)
        return title.group(1) if title else None

    def copies(self):
        """How many received documents show each report."""
        return collections.Counter(self.report_id(document) for document in self.documents())
