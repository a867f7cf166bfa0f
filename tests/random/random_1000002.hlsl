cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = ((b < u ? u : d) & (id * a)); b = t; }
  [branch] if (int(min(u, uniforms[3].z)) >= int((uniforms[3].z | v))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a ^= (uint(abs(int((uniforms[3].z >= v ? id : c)))));
  { uint t = d; d = b; b = t; }
  [branch] if ((uniforms[2].z & 641u) < u) {
    { precise uint t = uint(int((c % (d | 2))) >> ((uniforms[2].z / (v | 1)) & 31)); b += t; }
    [branch] if (uint(min(int(id), int(3564168919u))) >= c) {
      { uint t = d; d = a; a = t; }
      [forcecase] switch ((d + v) & 7) {
      case 7: {
        c += ((d * uniforms[0].z) % ((c >> (2416361828u & 31)) | 2));
        break;
      }
      case 5: {
        array[(c + 2147483648u) & 3] = max(c, a);
        break;
      }
      case 0: {
        b += uint(min(int(((id & 7) < 1 ? a : b)), int((~id))));
        u += uint(max(int((u >> (u & 31))), int((int(v) < int(uniforms[0].z) ? u : uniforms[2].z))));
        break;
      }
      }
    } else {
      b ^= ((a << (d & 31)) / ((c - d) | 1));
      b = a;
      [branch] if (int(uniforms[uniforms[1].z & 3].w) >= int((u ^ u))) {
        { precise uint t = (int((d * 3538117003u)) < int((uint(abs(int(d))))) ? (65536.0 <= float(b) ? c : 3u) : (firstbitlow(b))); d = t; }
        c = ((b * 5u) & 1948271320u);
      } else {
        [branch] if (((b ^ d) & 3) != (c & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((c + 3749987118u) >= (c / (b | 1))) { break; }
      } }
    }
  }
  v = ((uniforms[1].z + 2522023527u) & 3521032578u);
  b ^= (-(id & d));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
