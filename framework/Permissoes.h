#pragma once
// The host user's insert, update and delete permissions, read from the session package
// (1 forbids; NULL or any other value allows). Lists and editors read them the same way.
struct Permissoes {
    bool NoInsert = false, NoUpdate = false, NoDelete = false;
};

Permissoes LePermissoes();
