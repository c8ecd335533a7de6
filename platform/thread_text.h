// The memory of a thread's last large text of one kind, lent to the next text of that kind.
#pragma once

#include <cstddef>
#include <string>

// A large document or receipt built in fresh memory pays more in page faults than in writing: the
// allocator gives big blocks back to the system and takes them again. `Tipo` names the kind (the
// class that owns the text, or a tag for each of its texts); each kind keeps one buffer per thread.
template <class Tipo>
class TTextoDaThread {
 public:
  // `texto` (emptied) takes the kept memory.
  static void Tomar(std::string &texto) {
    if (Encerrado()) return;
    texto.swap(Guardado().Texto);
    texto.clear();
  }
  // The memory of `texto` is kept when it is larger than what is kept already (up to a bound);
  // `texto` is then left with the smaller one.
  static void Devolver(std::string &texto) {
    if (Encerrado()) return;
    std::string &guardado = Guardado().Texto;
    const std::size_t c = texto.capacity();
    if (c > guardado.capacity() && c <= kMaior) guardado.swap(texto);
  }

 private:
  static constexpr std::size_t kMaior = std::size_t{16} << 20;
  struct TGuardado {
    std::string Texto;
    ~TGuardado() { Encerrado() = true; }
  };
  // Set once the thread's buffer is gone: a text that outlives it (a static one at program end)
  // keeps its own memory.
  static bool &Encerrado() {
    thread_local bool encerrado = false;
    return encerrado;
  }
  static TGuardado &Guardado() {
    thread_local TGuardado guardado;
    return guardado;
  }
};
