cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= (countbits(uint(min(int(a), int(2591996154u)))));
  [forcecase] switch ((uniforms[2].z & uniforms[0].z) & 7) {
  case 0:
  default:
  case 3: {
    [forcecase] switch (a & 7) {
    case 4: {
      v ^= (u - (v | u));
      break;
    }
    default:
    case 3: {
      b += ((((a >> (uniforms[1].z & 31)) ^ (c * b)) & 1) == 0 ? (firstbithigh(a)) : (a * a));
      b ^= d;
      break;
    }
    case 7: {
      [branch] if (int(u) >= int((uniforms[3].z + 1u))) {
        b ^= (a << (487407137u & 31));
      } else {
        { uint t = a; a = b; b = t; }
      }
      [branch] if (array[id & 3] >= min(b, b)) {
        u += uniforms[(u >> (3627169333u & 31)) & 3].w;
      }
      break;
    }
    case 1:
    case 2: {
      b = (((b ^ d) & 1) == 0 ? (firstbitlow(c)) : d);
      break;
    }
    }
    c += (firstbitlow((id * 4294967295u)));
    break;
  }
  }
  c ^= (v + b);
  b = (v >> ((uniforms[1].z % (2659452599u | 2)) & 31));
  [branch] if (((c + 3061377182u) & 3) != (c & 3)) {
    v = uint(int((u << (uniforms[3].z & 31))) >> ((v ^ 3314126717u) & 31));
    d ^= uint(max(int(uniforms[b & 3].w), int(3u)));
    array[(uint(abs(int(id)))) & 3] = (c + 1u);
    a = ((d + a) / (3293277637u | 1));
  } else {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((u * 3105514380u) < (c - 5u)) { c = (uniforms[c & 3].w / (3246039093u | 1)); break; }
      v += (uint(abs(int((i0 ^ u)))));
    } }
  }
  [branch] if ((u + 255u) >= (v + u)) {
    u += ((u << (u & 31)) - (reversebits(uniforms[3].z)));
    u = ((uint(min(int(v), int(899728224u))) & 3) != (uniforms[uniforms[0].z & 3].w & 3) ? v : ((u & 3) != (uniforms[1].z & 3) ? uniforms[2].z : u));
  } else {
    [branch] if ((c << (32u & 31)) >= uint(max(int(c), int(1u)))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (id >= (c & d)) { v ^= (u | (u - u)); discard; }
      } }
      [branch] if ((((firstbithigh(uniforms[3].z)) ^ (int(c) >= int(b) ? a : id)) & 1) == 0) {
        u = v;
        c += ((id & 7) < 2 ? c : (b < d ? a : a));
      } else {
        d += ((id + d) % (3556136609u | 2));
      }
      v += uniforms[0].z;
      d ^= (int((uint(abs(int(c))))) < int((a & 65535u)) ? (c + c) : c);
    } else {
      [branch] if (uniforms[3].z < (reversebits(v))) {
        c += uint(max(int((b + a)), int(c)));
      } else {
        v ^= (~(-v));
        b += uniforms[3].z;
        { uint t = d; d = a; a = t; }
        v ^= uint(max(int(u), int((uniforms[1].z % (v | 2)))));
      }
      [forcecase] switch ((v * uniforms[3].z) & 7) {
      case 6: {
        v += (max(v, 1368240165u) >> ((u | v) & 31));
        { uint t = b; b = a; a = t; }
        break;
      }
      case 1: {
        array[b & 3] = uint(max(int(uint(max(int(c), int(d)))), int(1597412435u)));
        v = ((uniforms[2].z * v) ^ 2374872264u);
        break;
      }
      case 4: {
        u = ((-v) + 4294967295u);
        b += (uint(abs(int((uniforms[3].z ^ c)))));
        break;
      }
      case 0: {
        u = ((uniforms[0].z + uniforms[2].z) + (uniforms[0].z << (v & 31)));
        d ^= c;
        break;
      }
      }
      v = max((((uniforms[2].z ^ v) & 1) == 0 ? u : uniforms[3].z), (v & uniforms[1].z));
    }
    b = uint(min(int((uint(abs(int(c))))), int(4224781706u)));
    d += max(max(id, uniforms[0].z), 3780053566u);
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
