#pragma once
// Serial queues, the main queue, repeating timers, delayed work and descriptor sources.
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/ReadSource.h"
#include "platform/dispatch/RepeatingTimer.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/dispatch/SerialQueue.h"
