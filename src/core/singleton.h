// One instance of a behaviour class, found in the loaded scenes or created on first use.
#pragma once

#include <mutex>
#include <string>

#include "platform/base/log.h"
#include "platform/engine/engine.h"

/// Base of GameMaster and GUIManager. T names itself with `static constexpr const char* kTypeName`.
/// The three statics are kept per T. They are also kept per run of the engine, so that a new run
/// (as tests start many in one process) starts with none.
template <class T>
class Singleton : public Behaviour {
public:
    /// The one instance of T; nothing once the instance's object was destroyed.
    static T* Instance() {
        Engine& engine = Engine::Current();
        if (applicationIsQuitting()) {
            Log::Warning(std::string("[Singleton] Instance '") + T::kTypeName +
                         "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        std::lock_guard<std::mutex> guard(_lock);
        if (_instance && instanceRun_ == engine.RunId() && engine.Alive(&_instance->Object()))
            return _instance;
        _instance = engine.FindObjectOfType<T>();
        instanceRun_ = engine.RunId();
        if (engine.FindObjectsOfType<T>().size() >= 2) {
            Log::Error(
                "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                "Reopening the scene might fix it.");
            return _instance;
        }
        if (!_instance) {
            SceneObject& holder = engine.CreateObject(std::string("(singleton) ") + T::kTypeName);
            _instance = &holder.Add<T>();
            holder.KeepAcrossLoads();
            Log::Info(std::string("[Singleton] An instance of ") + T::kTypeName +
                      " is needed in the scene, so '" + holder.ToString() +
                      "' was created with DontDestroyOnLoad.");
        }
        return _instance;
    }

    /// The destruction notice: from now on Instance gives nothing for the rest of the run.
    void OnDestroyed() override { quitRun_ = Engine::Current().RunId(); }

    static bool applicationIsQuitting() { return quitRun_ != 0 && quitRun_ == Engine::Current().RunId(); }

private:
    static inline T* _instance = nullptr;
    static inline std::mutex _lock;
    static inline std::uint64_t instanceRun_ = 0;
    static inline std::uint64_t quitRun_ = 0;  // the run whose instance was destroyed
};
