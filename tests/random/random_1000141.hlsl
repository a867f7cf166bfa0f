cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a = v;
  array[array[b & 3] & 3] = uint(min(int(max(c, v)), int((b >= a ? c : id))));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [forcecase] switch (u & 7) {
    case 0: {
      [branch] if (((i0 ^ i0) & 3) != ((u * u) & 3)) {
        array[(b | b) & 3] = b;
        d += ((b & 4054927748u) | (((b ^ d) & 1) == 0 ? id : b));
        c ^= uniforms[(c << (c & 31)) & 3].w;
      } else {
        [branch] if (int((b % (2532623873u | 2))) >= int(a)) { break; }
        array[array[a & 3] & 3] = c;
        [branch] if (int((uniforms[1].z >= a ? b : a)) >= int((u * a))) { d = (firstbithigh(b)); break; }
        b += (c >> ((d < d ? d : c) & 31));
      }
      [branch] if ((d / (id | 1)) < uint(min(int(d), int(32u)))) {
        u ^= (max(v, v) >> (uint(int(uniforms[1].z) >> (3783367067u & 31)) & 31));
        { uint old; InterlockedExchange(slots[id], uint(max(int(id), int(u))), old); d ^= old; }
      } else {
        u += uint(max(int(((v & 3) != (i0 & 3) ? i0 : u)), int(uint(max(int(u), int(3266578517u))))));
        c ^= a;
        u += ((((~i0) ^ u) & 1) == 0 ? (v * u) : typed[v & 63]);
        [branch] if (max(u, u) < (u * 218373803u)) { break; }
      }
      break;
    }
    case 1: {
      { uint t = c; c = d; d = t; }
      [branch] if (int(a) >= int((~id))) {
        u ^= u;
        { uint t = c; c = b; b = t; }
        c = (reversebits((u ^ c)));
        [branch] if (int(u) >= int(v)) { break; }
      } else {
        a = a;
      }
      break;
    }
    default: {
      [branch] if (int(v) < int(uniforms[uniforms[0].z & 3].w)) {
        b += ((id & 7) < 2 ? uniforms[0].z : (d + 32u));
        v ^= max((i0 | 31u), (u << (uniforms[3].z & 31)));
        b = (countbits(d));
      } else {
        [branch] if (int(max(d, 3754949615u)) >= int((countbits(id)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      c = (uint(abs(int(u))));
      break;
    }
    case 3: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        a ^= (uint(int(c) >> (a & 31)) << (7u & 31));
      } }
      [forcecase] switch ((i0 ^ u) & 7) {
      case 6: {
        [branch] if ((a >> (b & 31)) >= (a >> (c & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = c; c = b; b = t; }
        break;
      }
      case 2:
      case 5: {
        d += (uint(abs(int(raw.Load((a & 63) * 4)))));
        break;
      }
      case 0: {
        [branch] if ((a * 3178416462u) >= (countbits(id))) { b = (uint(abs(int((c | d))))); break; }
        array[(~id) & 3] = ((uniforms[0].z % (1402705440u | 2)) % (3892439477u | 2));
        break;
      }
      }
      break;
    }
    }
    a ^= b;
  } }
  array[min(b, 1u) & 3] = (b - (firstbithigh(a)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
