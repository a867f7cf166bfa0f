cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d = array[c & 3];
  [forcecase] switch (array[c & 3] & 7) {
  case 3:
  case 7: {
    [branch] if (id >= (b / (3194922681u | 1))) {
      [forcecase] switch (uniforms[1].z & 7) {
      case 3:
      default:
      case 4: {
        d ^= ((b & 3163417937u) % (5u | 2));
        break;
      }
      case 1: {
        d ^= (min(uniforms[0].z, 2579531167u) - 5u);
        [branch] if ((u - 1u) < (uniforms[0].z & uniforms[3].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    }
    break;
  }
  case 1: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int((d >> (d & 31))) < int(id)) { continue; }
    } }
    array[array[a & 3] & 3] = (countbits(u));
    break;
  }
  }
  [branch] if (int(uint(max(int(c), int(2u)))) < int(array[id & 3])) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  v += uniforms[0].z;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
