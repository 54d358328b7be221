#pragma once

// The shapes in which the scene headers (MainWindowScene.h, CallWindowScene.h) name what native
// code reaches in a QML scene's root. Native code names a scene member only through those
// headers, so the scene-contract test sees every name it uses.

// A root function: its name, and how many (untyped, so QVariant) arguments it takes.
struct SceneFunction
{
    const char *name;
    int arity;
};

// A root signal by its normalised signature, as QMetaObject::indexOfSignal takes it.
struct SceneSignal
{
    const char *signature;
};

// A root property, read or written by name.
struct SceneProperty
{
    const char *name;
};

// X-macro helpers of the scene headers: one list per scene is the single place a name is written.
#define TOVRA_SCENE_FUNCTION(name, arity) inline constexpr SceneFunction name { #name, arity };
#define TOVRA_SCENE_SIGNAL(name, params) inline constexpr SceneSignal name { #name params };
#define TOVRA_SCENE_PROPERTY(name) inline constexpr SceneProperty name { #name };
#define TOVRA_SCENE_FUNCTION_ROW(name, arity) name,
#define TOVRA_SCENE_SIGNAL_ROW(name, params) name,
#define TOVRA_SCENE_PROPERTY_ROW(name) name,
