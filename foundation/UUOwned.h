#pragma once
// UUOwned<T>: a single owning pointer. The owner deletes its object (through
// the object's virtual destructor where T has one) when it is destroyed, reset
// or given another object.
//
// Ownership MOVES on copy construction and on assignment: the source is left
// empty, even when it is declared const (the pointer is mutable for that).
// Therefore a UUOwned must never be put into a standard container or handed to
// a standard algorithm, which expect copies to leave their source unchanged;
// it is meant for the engine's own containers (UUList, UUGrowableArray), whose
// rules allow for it. Elsewhere use std::unique_ptr.
//
// Threads: no locking; used by one thread at a time.

template <class T>
class UUOwned {
public:
    UUOwned() = default;
    // Takes ownership of the object (null: empty).
    explicit UUOwned(T* object) : fObject(object) {}
    // Takes the other's object and leaves the other empty.
    UUOwned(const UUOwned& other) : fObject(other.fObject) { other.fObject = nullptr; }
    UUOwned& operator=(const UUOwned& other) {
        Assign(other);
        return *this;
    }
    ~UUOwned() { delete fObject; }

    // Deletes the current object and takes ownership of the given one. Giving
    // the object it already owns changes nothing.
    void Set(T* object) { ResetTo(object); }
    // Deletes the current object, takes the other's and leaves the other empty.
    // Assigning an owner to itself changes nothing.
    void Assign(const UUOwned& other) {
        if (&other == this) {
            return;
        }
        T* taken = other.fObject;
        other.fObject = nullptr;
        ResetTo(taken);
    }

    T* Get() const { return fObject; }
    T* operator->() const { return fObject; }
    T& operator*() const { return *fObject; }
    bool IsSet() const { return fObject != nullptr; }

    // Returns the object and gives up ownership without deleting it.
    T* Release() {
        T* object = fObject;
        fObject = nullptr;
        return object;
    }
    // Deletes the object and becomes empty.
    void Reset() { ResetTo(nullptr); }
    void Delete() { ResetTo(nullptr); }
    // Deletes the object and keeps the given pointer instead. The pointer is
    // stored before the old object is deleted, so a destructor that reaches
    // this owner finds no deleted object in it.
    void ResetTo(T* object) {
        if (object == fObject) {
            return;
        }
        T* old = fObject;
        fObject = object;
        delete old;
    }

private:
    mutable T* fObject = nullptr;
};
