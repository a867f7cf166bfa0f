cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = array[c & 3]; d += t; }
  [branch] if (((u & 3) != (u & 3) ? uniforms[3].z : v) < v) {
    b ^= ((-b) & 3135272535u);
    [branch] if ((((id < id ? v : d) ^ uniforms[3].z) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { precise uint t = ((uint(abs(int(d)))) * (b | 1840166892u)); d += t; }
        [branch] if (((b >= c ? c : d) & 3) != (uint(max(int(c), int(64u))) & 3)) { a ^= id; continue; }
      } }
    } else {
      { uint t = b; b = d; d = t; }
    }
    [branch] if (((uint(int(c) >> (1346753362u & 31)) ^ uint(int(u) >> (d & 31))) & 1) == 0) {
      c ^= uint(max(int(((id & 7) < 5 ? c : id)), int((b / (d | 1)))));
      [forcecase] switch (uint(int(u) >> (c & 31)) & 7) {
      case 0: {
        v += uniforms[uniforms[0].z & 3].w;
        break;
      }
      case 3: {
        v = (uint(min(int(uniforms[2].z), int(uniforms[3].z))) + (u * 16u));
        u = (-(uniforms[1].z | 1002798634u));
        break;
      }
      case 1: {
        c += uniforms[3].z;
        a ^= uint(max(int((u * 4294967295u)), int((int(b) >= int(uniforms[1].z) ? id : id))));
        break;
      }
      }
    } else {
      v += (countbits(uniforms[uniforms[1].z & 3].w));
      { precise uint t = (array[a & 3] >> (1u & 31)); c = t; }
      [branch] if (int((v | 32u)) < int(uint(min(int(u), int(u))))) {
        d = d;
        { precise uint t = uint(int(a) >> ((firstbitlow(a)) & 31)); c += t; }
        { precise uint t = c; c ^= t; }
      }
      [branch] if (uint(min(int(u), int(a))) >= array[uniforms[2].z & 3]) { array[b & 3] = array[(b - c) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    [branch] if ((((uint(abs(int(uniforms[2].z)))) ^ (uniforms[0].z / (31u | 1))) & 1) == 0) {
      [branch] if ((uniforms[1].z & 3) != (uniforms[1].z & 3)) {
        array[(d * v) & 3] = (~(d ^ uniforms[1].z));
        a ^= ((id + 4251259725u) << (32u & 31));
        a += ((uniforms[2].z % (863067647u | 2)) + (c * id));
        c ^= uint(int((-b)) >> (max(b, u) & 31));
      } else {
        b ^= v;
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        array[(firstbitlow(d)) & 3] = ((firstbithigh(id)) + 1075131303u);
        { precise uint t = uint(int(array[v & 3]) >> (2455600298u & 31)); b ^= t; }
      } }
    } else {
      { precise uint t = uint(min(int(uint(min(int(v), int(65u)))), int(1970733641u))); c += t; }
    }
  } else {
    b += uint(min(int((uint(abs(int(c))))), int(uint(max(int(b), int(2230583228u))))));
  }
  b += (reversebits((b << (id & 31))));
  [forcecase] switch (uniforms[uniforms[0].z & 3].w & 7) {
  default: {
    array[a & 3] = uint(max(int(max(id, c)), int(min(a, 0u))));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { uint t = a; a = c; c = t; }
      [branch] if (uint(int(c) >> (641u & 31)) >= c) {
        [branch] if (((uniforms[3].z + u) & 3) != ((u | 4029078222u) & 3)) { break; }
      } else {
        d += ((d - id) | 5u);
        [branch] if (((a ^ a) & 3) != (d & 3)) { a ^= (uniforms[c & 3].w & a); continue; }
        { precise uint t = c; c += t; }
      }
      [forcecase] switch (uniforms[0].z & 7) {
      case 3:
      case 6: {
        [branch] if (((a ^ id) & 1) == 0) { { uint t = b; b = a; a = t; } break; }
        { precise uint t = ((uniforms[1].z << (d & 31)) - 3847899394u); a = t; }
        break;
      }
      default: {
        [branch] if (int(max(u, 1715926107u)) < int((i0 + 3017979590u))) { break; }
        { precise uint t = ((i0 / (31u | 1)) + array[id & 3]); c += t; }
        break;
      }
      }
    } }
    break;
  }
  case 2: {
    b += uint(max(int((b ^ d)), int((a >> (a & 31)))));
    break;
  }
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { precise uint t = ((id & 7) < 4 ? b : (v >> (a & 31))); c ^= t; }
      [branch] if ((uint(abs(int(id)))) >= (firstbitlow(v))) { b += (b / (a | 1)); continue; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        a ^= ((-d) << (min(id, 4294967280u) & 31));
        array[(d / (792363039u | 1)) & 3] = (d | (~d));
      } }
    } }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
