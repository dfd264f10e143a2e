#pragma once

namespace Pattern {

// One instance of T per process, built on first use (thread-safe one-time construction of a
// function-local object) and destroyed at process exit.
template <class T>
class Singleton {
public:
    static T& instance()
    {
        static T object;
        return object;
    }

    virtual ~Singleton() = default;

protected:
    Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
};

}  // namespace Pattern
