// The owner of a precompiled header set has no code of its own.
