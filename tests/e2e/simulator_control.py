"""The service simulator's control routes (/_control/...), over HTTP on loopback."""

import datetime
import json
import urllib.request


def service_time(moment):
    """A time as the service writes it: local, to the second, without a zone."""
    return moment.strftime("%Y-%m-%d %H:%M:%S")


class SimulatorControl:
    def __init__(self, base_url):
        self.base_url = base_url

    def _call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode("utf-8")
        request = urllib.request.Request(self.base_url + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            text = answer.read().decode("utf-8")
        return json.loads(text) if text else None

    def complete_services(self, report_ids, ended):
        """Completes one service for each id, all ended at `ended` (a local datetime). The car
        number is the id too, so that the table row of each report can be told apart."""
        start = ended - datetime.timedelta(minutes=75)
        reports = [{"id": report_id, "car_number": report_id, "start": service_time(start),
                    "end": service_time(ended), "duration": 75} for report_id in report_ids]
        return self._call("POST", "/_control/reports", reports)

    def add_fault(self, route, fault):
        """The next calls of a route ("login", "latest", "pdf") meet the fault: a dict of the
        control route's fields, e.g. {"delay_ms": 2000, "count": 5}."""
        return self._call("POST", "/_control/faults", {"route": route, **fault})

    def revoke_tokens(self):
        """Every token the simulator issued stops being accepted (answered with 401)."""
        return self._call("POST", "/_control/tokens/revoke", {})

    def requests(self):
        return self._call("GET", "/_control/requests")

    def pdf_requests(self):
        return [request for request in self.requests() if request["route"] == "pdf"]
