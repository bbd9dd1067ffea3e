#pragma once

#include "core/platform/http/network_module.h"

// One exchange with the server through Qt's network library, without following redirects; the
// size limit and the body file are held by a TransferWatch, time by the station through `hold`.
QCoro::Task<NetworkExchangeEnd> exchangeOnce(NetworkExchangeRequest request,
                                             std::shared_ptr<NetworkExchangeHold> hold);
