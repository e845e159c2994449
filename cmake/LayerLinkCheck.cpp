// The program of a layer's link check (cmake/ZerantLayers.cmake): it only
// has to link.
int main() {
    return 0;
}
