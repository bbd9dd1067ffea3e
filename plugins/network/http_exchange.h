#pragma once

#include "core/platform/http/api_request.h"
#include "core/platform/http/api_response.h"

#include <QCoro/QCoroTask>

class ClockTimer;

// One exchange with the server through Qt's network library, without following redirects; the
// station's limits are held by a TransferWatch. Throws HttpTransportError when no answer comes.
QCoro::Task<ApiResponse> exchangeOnce(ApiRequest request, ClockTimer *totalTimer);
