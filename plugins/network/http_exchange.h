#pragma once

#include "core/utils/api_request.h"
#include "core/utils/api_response.h"

#include <QCoro/QCoroTask>

class ClockTimer;

// One exchange with the server through Qt's network library, without following redirects; the
// station's limits are held by a TransferWatch. Throws HttpTransportError when no answer comes.
QCoro::Task<ApiResponse> exchangeOnce(ApiRequest request, ClockTimer *totalTimer);
