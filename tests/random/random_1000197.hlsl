// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((~id) & 7) {
  case 4: {
    [forcecase] switch (id & 7) {
    default:
    case 0: {
      a ^= uniforms[a & 3].w;
      [branch] if ((uint(int(a) >> (id & 31)) & 3) != (max(d, d) & 3)) {
        v += min((uint(abs(int(uniforms[3].z)))), uniforms[v & 3].w);
        b ^= ((b - id) >> ((v - u) & 31));
        v += uint(max(int((u + 4153517863u)), int((v >> (u & 31)))));
        d += (c * (d | c));
      }
      break;
    }
    case 1:
    case 7: {
      v += uniforms[((u & 3) != (v & 3) ? v : u) & 3].w;
      [forcecase] switch ((~d) & 7) {
      case 4: {
        v = uint(min(int(uint(max(int(uniforms[3].z), int(1553361378u)))), int(191431430u)));
        v = uniforms[1].z;
        break;
      }
      case 3: {
        b ^= id;
        break;
      }
      case 0: {
        v += v;
        break;
      }
      case 6: {
        c += array[(v >> (a & 31)) & 3];
        v ^= ((uniforms[1].z & 3) != (v & 3) ? (v | u) : u);
        break;
      }
      }
      break;
    }
    }
    break;
  }
  case 6: {
    { uint t = a; a = b; b = t; }
    c = (~c);
    break;
  }
  default: {
    { uint t = c; c = d; d = t; }
    break;
  }
  }
  d ^= (a & uint(int(c) >> (a & 31)));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int((b << (3u & 31))) < int(b)) { d ^= (uint(abs(int(max(a, id))))); continue; }
  } }
  a ^= (uniforms[b & 3].w % (id | 2));
  c = ((d / (d | 1)) % (64u | 2));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
