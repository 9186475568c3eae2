// The request as it runs beside a libcurl without the wait that a cancel can wake.
#define VLIB_UPDATE_REQUEST_FINDS_WAKEABLE_WAIT 0
#include "vlib/services/UpdateRequest.cpp"
