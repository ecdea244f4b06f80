#pragma once
// The load-time registrations of the web services, in their order: the terminals' service, then
// the outside services' declarations. Registering twice does nothing.
void RegistraServicosWeb();
