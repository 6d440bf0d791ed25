/*
 * Polls a condition against a steady-clock deadline, testing it before looking at the clock, so it
 * runs at least once.
 */
#pragma once

#include <chrono>
#include <thread>

template <class Condition>
bool test::eventually(Condition condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
