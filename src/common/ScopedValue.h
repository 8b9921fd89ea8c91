#pragma once
// Gives a variable a value for the life of a scope and puts the earlier value back when the scope
// ends, also when an exception leaves it: re-entrancy flags, "while re-applying" marks and the like.

namespace zs {

template <class T>
class TScopedValue {
public:
    TScopedValue(T& var, T during) : FVar(var), FBefore(var) { FVar = during; }
    ~TScopedValue() { FVar = FBefore; }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

private:
    T& FVar;
    T FBefore;
};

// A flag that is set for the life of a scope.
class TFlagScope : public TScopedValue<bool> {
public:
    explicit TFlagScope(bool& flag) : TScopedValue<bool>(flag, true) {}
};

}  // namespace zs
