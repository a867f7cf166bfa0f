cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((b / (2u | 1)) & 7) {
  case 7:
  default: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      a += (reversebits(c));
      [branch] if ((((u ^ v) ^ (v * v)) & 1) == 0) {
        [branch] if (((id * d) & 3) != ((b / (2u | 1)) & 3)) { v ^= ((i0 % (972637125u | 2)) >> (uniforms[1].z & 31)); break; }
      } else {
        b += uint(max(int(c), int(uniforms[b & 3].w)));
      }
      a ^= uint(max(int((u | 32u)), int(max(v, 3140946453u))));
      [branch] if ((c ^ 5u) < uint(min(int(d), int(b)))) {
        v += ((v - uniforms[0].z) - (~v));
        d += d;
      } else {
        { uint t = b; b = d; d = t; }
        [branch] if ((((-u) ^ i0) & 1) == 0) { c = (uint(int(id) >> (i0 & 31)) >> (d & 31)); continue; }
        [branch] if ((((b + b) ^ (d / (d | 1))) & 1) == 0) { u ^= (uint(max(int(uniforms[2].z), int(uniforms[0].z))) + 1630636534u); continue; }
        v += (u & (i0 * i0));
      }
    } }
    break;
  }
  case 4: {
    b ^= (uint(min(int(a), int(id))) % ((uint(abs(int(uniforms[2].z)))) | 2));
    break;
  }
  case 2: {
    d = u;
    break;
  }
  case 5: {
    d += uint(int((a << (21543018u & 31))) >> (id & 31));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [forcecase] switch (i0 & 7) {
      case 6:
      case 7:
      case 3: {
        v ^= v;
        [branch] if (int(uint(min(int(u), int(4294967280u)))) >= int((uniforms[0].z - uniforms[3].z))) { u += i0; break; }
        break;
      }
      case 0: {
        d += uniforms[3].z;
        u ^= (uint(min(int(v), int(uniforms[0].z))) * 1292796683u);
        break;
      }
      case 1: {
        v ^= (uint(int(v) >> (u & 31)) / ((u & u) | 1));
        break;
      }
      }
      u += u;
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        b ^= array[uint(int(d) >> (100007705u & 31)) & 3];
        array[a & 3] = ((c % (b | 2)) << (id & 31));
        d ^= c;
        a += c;
      } }
    } }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { uint t = c; c = a; a = t; }
    array[((id & 7) < 5 ? a : d) & 3] = d;
    [forcecase] switch (i0 & 7) {
    case 4:
    case 1: {
      u = (uint(max(int(uniforms[0].z), int(u))) * uniforms[u & 3].w);
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        a ^= (((id & 7) < 6 ? d : b) + 255u);
        [branch] if (int(c) >= int(i1)) { continue; }
        u = (uniforms[uniforms[3].z & 3].w >= (v >= u ? u : uniforms[3].z) ? v : (uniforms[0].z ^ u));
      } }
      break;
    }
    default:
    case 2: {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (int(c) >= int((v | 2u))) { break; }
        c += d;
        array[(c * 1097303149u) & 3] = v;
        u ^= (int((i1 << (uniforms[2].z & 31))) < int(uint(min(int(u), int(v)))) ? (i1 % (uniforms[0].z | 2)) : (uniforms[1].z - 65535u));
      } }
      b += a;
      break;
    }
    }
    [branch] if ((((id + id) ^ max(b, 1725769807u)) & 1) == 0) { break; }
  } }
  b += (int((c % (b | 2))) < int((c | 3116987727u)) ? (a + uniforms[1].z) : max(v, 3462347972u));
  a += ((d / (3179795337u | 1)) - id);
  v += ((u / (4179910387u | 1)) * uint(min(int(uniforms[0].z), int(3172011624u))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
